/*
 * Builds the dialog that picks how a run's episodes become a video: spin boxes for a 1-based
 * episode range, width, height and frame rate, and a path line with a Browse button. Every edit
 * runs check, which takes the encoder limits from VideoSettings::problem, adds the rule that the
 * range must not run backwards, shows the reason and turns OK off while any reason stands. After
 * exec accepts, callers read settings and the 0-based episode numbers.
 */
#include "training/videodialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

VideoDialog::VideoDialog(int episodeCount, int shown, const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_first(new QSpinBox(this))
    , m_last(new QSpinBox(this))
    , m_width(new QSpinBox(this))
    , m_height(new QSpinBox(this))
    , m_fps(new QSpinBox(this))
    , m_path(new QLineEdit(this))
    , m_problem(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Save Video"));
    // At least 1, so the range 1..count stays valid with no episodes; `shown` counts from 0, so
    // with shown 4 and 3 episodes both boxes start at 3.
    const int count = std::max(1, episodeCount);
    for (QSpinBox *box : {m_first, m_last}) {
        box->setRange(1, count);
        box->setValue(std::clamp(shown + 1, 1, count));
    }
    m_width->setRange(16, 7680);
    m_width->setValue(1280);
    m_height->setRange(16, 7680);
    m_height->setValue(720);
    m_fps->setRange(1, 240);
    m_fps->setValue(60);
    // The default file is episode.mp4 inside the given folder.
    m_path->setText(QDir(folder).filePath(QStringLiteral("episode.mp4")));

    auto *episodes = new QHBoxLayout();
    episodes->addWidget(m_first);
    episodes->addWidget(new QLabel(QStringLiteral("to"), this));
    episodes->addWidget(m_last);
    auto *size = new QHBoxLayout();
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("×"), this));
    size->addWidget(m_height);
    auto *file = new QHBoxLayout();
    file->addWidget(m_path, 1);
    auto *browse = new QPushButton(QStringLiteral("Browse..."), this);
    file->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The current path seeds the file dialog; an empty result means the user cancelled, so the
        // path is kept.
        const QString chosen = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save Video"), m_path->text(),
            QStringLiteral("MP4 video (*.mp4);;GIF animation (*.gif)"));
        if (!chosen.isEmpty())
            m_path->setText(chosen);
    });

    m_problem->setObjectName(QStringLiteral("VideoProblem"));
    m_problem->setWordWrap(true);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Episodes"), episodes);
    form->addRow(QStringLiteral("Size"), size);
    form->addRow(QStringLiteral("Frames per second"), m_fps);
    form->addRow(QStringLiteral("File (.mp4 or .gif)"), file);
    form->addRow(m_problem);
    form->addRow(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Any change to a number or the path runs check again, so the OK button and the reason always
    // match what is typed.
    for (QSpinBox *box : {m_first, m_last, m_width, m_height, m_fps})
        connect(box, &QSpinBox::valueChanged, this, &VideoDialog::check);
    connect(m_path, &QLineEdit::textChanged, this, &VideoDialog::check);
    // Runs once before any edit so the label and OK start right; the defaults make a valid MP4, so
    // the label starts hidden.
    check();
}

VideoSettings VideoDialog::settings() const
{
    VideoSettings settings;
    // Trimmed so stray spaces do not break the .mp4 or .gif ending test.
    settings.path = m_path->text().trimmed();
    settings.size = QSize(m_width->value(), m_height->value());
    settings.fps = m_fps->value();
    return settings;
}

int VideoDialog::firstEpisode() const
{
    // The boxes count from 1 for the user; callers index episodes from 0.
    return m_first->value() - 1;
}

int VideoDialog::lastEpisode() const
{
    return m_last->value() - 1;
}

void VideoDialog::check()
{
    QString problem = settings().problem();
    // The range is checked only when the settings pass, so one reason shows at a time.
    if (problem.isEmpty() && m_last->value() < m_first->value())
        problem = QStringLiteral("the last episode comes before the first");
    if (!problem.isEmpty())
        problem[0] = problem[0].toUpper();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}
