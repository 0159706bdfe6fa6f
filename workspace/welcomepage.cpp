/*
 * Builds the start page out of flat push buttons that only emit signals; the page opens nothing
 * itself. The constructor stacks the fixed actions above an empty layout, m_recent, which
 * setRecent empties and refills on each call. The examples button is made at once but stays hidden
 * until setExamplesFolder names an existing folder, and its click sends the folder stored at that
 * moment.
 */
#include "workspace/welcomepage.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

WelcomePage::WelcomePage(QWidget *parent)
    : QWidget(parent)
    , m_recent(new QVBoxLayout)
{
    setObjectName(QStringLiteral("WelcomePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Welcome to Qorv"), this);
    title->setObjectName(QStringLiteral("WelcomeTitle"));
    layout->addWidget(title);
    layout->addSpacing(12);

    // signal may be a member signal pointer or a lambda, since connect takes either; the button is
    // returned so the caller can keep it.
    const auto start = [this, layout](const QString &text, const QString &tip, auto signal) {
        QWidget *button = link(text, tip);
        connect(static_cast<QPushButton *>(button), &QPushButton::clicked, this, signal);
        layout->addWidget(button);
        return button;
    };
    start(QStringLiteral("New Scene..."), QStringLiteral("Draw a new environment (Ctrl+N)"),
          &WelcomePage::newSceneRequested);
    start(QStringLiteral("Open File..."), QStringLiteral("Open a scene or a script (Ctrl+O)"),
          &WelcomePage::openFileRequested);
    start(QStringLiteral("Open Folder..."),
          QStringLiteral("Work in a folder of scenes and scripts (Ctrl+Shift+O)"),
          &WelcomePage::openFolderRequested);
    m_examples = start(QStringLiteral("Open the Examples"),
                       QStringLiteral("The cart-pole, the pendulum and the lander, ready to train"),
                       [this] { emit examplesRequested(m_examplesFolder); });
    m_examples->hide();
    layout->addSpacing(12);
    layout->addLayout(m_recent);
}

// Declared as QWidget but always a QPushButton, which is why callers cast the result back with
// static_cast.
QWidget *WelcomePage::link(const QString &text, const QString &toolTip)
{
    auto *button = new QPushButton(text, this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    return button;
}

void WelcomePage::setExamplesFolder(const QString &path)
{
    m_examplesFolder = path;
    // An empty path, or one naming a file rather than a folder, hides the button.
    m_examples->setVisible(QFileInfo(path).isDir());
}

void WelcomePage::setRecent(const QStringList &folders, const QStringList &files)
{
    // Later: the list is rebuilt while one of its own buttons reports its click.
    while (QLayoutItem *item = m_recent->takeAt(0)) {
        // Only widget items are hidden and deleted later; other items are just freed. Hiding at
        // once keeps the old buttons, still children of this page, from showing at their last
        // place until the event loop deletes them.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto list = [this](const QString &heading, const QStringList &paths, bool areFolders) {
        if (paths.isEmpty())
            return;
        auto *label = new QLabel(heading, this);
        label->setObjectName(QStringLiteral("WelcomeHeading"));
        m_recent->addWidget(label);
        for (const QString &path : paths) {
            // The name first; the whole path when pointed at.
            const QString shown = QFileInfo(path).fileName() + QStringLiteral("  —  ")
                                  + QDir::toNativeSeparators(QFileInfo(path).path());
            // For example /p/q/scene.envscn shows as "scene.envscn  —  /p/q", with the full path
            // in native separators as its tool tip.
            auto *button = static_cast<QPushButton *>(link(shown, QDir::toNativeSeparators(path)));
            button->setObjectName(QStringLiteral("RecentPlace"));
            // path and areFolders are captured by value, so each button keeps its own path after
            // the loop moves on.
            connect(button, &QPushButton::clicked, this, [this, path, areFolders] {
                if (areFolders)
                    emit recentFolderRequested(path);
                else
                    emit recentFileRequested(path);
            });
            m_recent->addWidget(button);
        }
    };
    list(QStringLiteral("Recent folders"), folders, true);
    list(QStringLiteral("Recent files"), files, false);
}
