/*
 * Builds the play dialog and keeps its Play button in step with the input. check runs at
 * construction and on each edit of the model or seed field, shows the first problem it finds in a
 * label and enables Play only when there is none. settings turns the fields into
 * playprogram::Settings on request, making the model path absolute and turning an empty seed into
 * -1.
 */
#include "training/playdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The largest seed check accepts; the error message quotes it.
constexpr qint64 kMostSeed = 4294967295LL;

} // namespace

PlayDialog::PlayDialog(const QString &sceneName, const QString &model, const QString &folder,
                       QWidget *parent)
    : QDialog(parent)
    , m_model(new QLineEdit(model, this))
    , m_episodes(new QSpinBox(this))
    , m_seed(new QLineEdit(this))
    , m_stochastic(new QCheckBox(QStringLiteral("Stochastic (sample the actions)"), this))
    , m_problem(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Play Agent on %1").arg(sceneName));
    // At least one episode; five is offered by default.
    m_episodes->setRange(1, 100000);
    m_episodes->setValue(5);
    m_seed->setPlaceholderText(QStringLiteral("random"));
    m_problem->setObjectName(QStringLiteral("PlayProblem"));
    m_problem->setWordWrap(true);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Play"));

    auto *modelRow = new QHBoxLayout();
    modelRow->addWidget(m_model, 1);
    auto *browse = new QPushButton(QStringLiteral("Browse..."), this);
    modelRow->addWidget(browse);
    // The file dialog opens at the typed model if there is one, else at the folder captured by
    // value.
    connect(browse, &QPushButton::clicked, this, [this, folder] {
        const QString start = m_model->text().isEmpty() ? folder : m_model->text();
        const QString chosen =
            QFileDialog::getOpenFileName(this, QStringLiteral("Choose a Model"), start,
                                         QStringLiteral("stable-baselines3 models (*.zip)"));
        if (!chosen.isEmpty())
            m_model->setText(chosen);
    });

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Model (PPO or SAC .zip, or RLlib checkpoint folder)"), modelRow);
    form->addRow(QStringLiteral("Episodes"), m_episodes);
    form->addRow(QStringLiteral("Seed"), m_seed);
    form->addRow(m_stochastic);
    form->addRow(m_problem);
    form->addRow(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the model and seed can hold bad input; the spin box's range already bounds the
    // episodes.
    connect(m_model, &QLineEdit::textChanged, this, &PlayDialog::check);
    connect(m_seed, &QLineEdit::textChanged, this, &PlayDialog::check);
    // Run once so that an empty or missing model disables Play from the start.
    check();
}

playprogram::Settings PlayDialog::settings() const
{
    playprogram::Settings settings;
    // Relative text resolves against the process's current directory.
    settings.model = QFileInfo(m_model->text().trimmed()).absoluteFilePath();
    settings.episodes = m_episodes->value();
    settings.deterministic = !m_stochastic->isChecked();
    const QString seed = m_seed->text().trimmed();
    // Once check has passed, the seed text reads as a number from 0 to kMostSeed; empty gives -1,
    // meaning no fixed seed.
    settings.seed = seed.isEmpty() ? -1 : seed.toLongLong();
    return settings;
}

void PlayDialog::check()
{
    QString problem;
    const QString model = m_model->text().trimmed();
    bool ok = true;
    const QString seed = m_seed->text().trimmed();
    // An empty seed counts as 0 with ok left true, so it passes the range test.
    const qint64 value = seed.isEmpty() ? 0 : seed.toLongLong(&ok);
    // Problems are tested in order (model missing, then not found, then seed) and only the first
    // is shown. A folder passes only if it is an RLlib checkpoint.
    if (model.isEmpty())
        problem = QStringLiteral("Choose a model: the final one, a checkpoint or the best.");
    else if (!QFileInfo(model).isFile() && !playprogram::isCheckpointFolder(model))
        problem = QStringLiteral("The model file does not exist.");
    else if (!ok || value < 0 || value > kMostSeed)
        problem = QStringLiteral("The seed is a whole number from 0 to %1.").arg(kMostSeed);
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}
