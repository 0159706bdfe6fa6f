#pragma once

#include "app/loadingwindow.h"
#include "app/session.h"
#include "core/recentplaces.h"
#include "core/workspacefolder.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

class ComparisonWindow;
class DocumentPrompts;
class DocumentRecovery;
class DocumentWiring;
class EditorTab;
class Explorer;
class ExpandableWidget;
class Trainer;
class TrainingStrip;
class TrainingTarget;
class Inspector;
class MainCommands;
class SceneManager;
class ScriptManager;
class View;
class Workspace;
class QAction;
class QActionGroup;
class QSettings;
class QSplitter;
class QToolBar;

// The program's only main window: a top strip, the explorer, the editor tabs and the inspector
// under a 30-pixel menu bar that doubles as the title bar.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int menuBarHeight = 30;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the window that follows the stages of a training start. Until the start ends in
    // order (closeLoadingWindow or handleLoadFailure), Escape or closing it cancels the start.
    LoadingWindow *openLoadingWindow();
    // The start has shown its first data: the loading window goes without taking this one along.
    void closeLoadingWindow();
    LoadingWindow *currentLoadingWindow() const { return loadingWindow; }
    // The algorithm, interpreter and run settings, and the Train button.
    TrainingStrip *trainingStrip() const { return strip; }
    // Not owned; every question of the documents' flows goes to it (the program's dialogs by
    // default).
    void setPrompts(DocumentPrompts *prompts);
    // Autosaves the documents into a recovery session under root (the user's cache by
    // default), offers what sessions that did not quit normally left there, and watches the
    // open files for changes by other programs. A normal close ends the session.
    void guardDocuments(const QString &root = QString());
    DocumentRecovery *documentRecovery() const { return recovery; }

    // The open workspace folder, which the managers, the explorer and the strip are given.
    const WorkspaceFolder &workspaceFolder() const { return folder; }

    // Not owned; when set, closing the window remembers the session and the side panels'
    // widths in these settings, and the panels take the widths remembered there.
    void setSessionSettings(QSettings *settings);
    // The workspace folder and the open documents' files.
    Session session() const;
    // Opens the session's folder as the workspace, then its files; what no longer exists is
    // left out.
    void openSession(const Session &session);

public slots:
    // The start failed at the loading window's stage: the window goes and the error is shown,
    // with msg as the details when there are any.
    void handleLoadFailure(QString msg);
    // The scene manager's current document changed: Select mode, and its settings on show.
    void sceneChanged(Workspace *workspace);
    void awaitJoint(QString text);

    // Opens a saved training run in its replay window; a file that does not read is reported.
    // Returns the run, or null.
    Trainer *openRunFile(const QString &path);
    // Opens the saved runs' evaluation curves in one chart window.
    ComparisonWindow *compareRuns(const QStringList &paths);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildMenuBar();
    QWidget *buildTopWidget();
    QWidget *buildBody();
    void buildDocuments();
    // The welcome page's ways to start, and the places opened last that it offers.
    void wireWelcomePage();
    void showRecent();
    // A scene or a script, by its suffix.
    void openDocument(const QString &path);
    // The side panels' content widths; 0 for the default, narrower in a narrow window.
    void setPanelWidths(int explorerWidth, int propertiesWidth);
    static constexpr int kDefaultPanelWidth = 265;
    // The scene document shown, or null when the shown tab holds none.
    View *currentView() const;
    // Saved runs: the File menu entry.
    void addRunActions();
    void chooseRunFile();
    void chooseRunsToCompare();
    // File > Play Agent...: a trained model played on the scene shown.
    void playAgent();
    // The drawing tools act on a shown scene only.
    void updateModeTools();
    // The training runs still going; asks before they are stopped. False to keep them going.
    bool confirmStopRuns();

    Explorer *explorer = nullptr;
    EditorTab *editorTab = nullptr;
    Inspector *inspector = nullptr;

    SceneManager *sceneManager = nullptr;
    ScriptManager *scriptManager = nullptr;
    DocumentWiring *documentWiring = nullptr;
    DocumentRecovery *recovery = nullptr;
    MainCommands *commands = nullptr;

    QWidget *topWidget = nullptr;
    QSplitter *bodySplitter = nullptr;
    QToolBar *modeToolBar = nullptr;
    QActionGroup *modeGroup = nullptr;

    WorkspaceFolder folder;
    DocumentPrompts *prompts = nullptr;
    QSettings *sessionSettings = nullptr;
    RecentPlaces recent;

    TrainingTarget *target = nullptr;
    TrainingStrip *strip = nullptr;
    bool discoveryRequested = false;
    QPointer<LoadingWindow> loadingWindow;
    QMetaObject::Connection loadingCloseLink;
};
