#pragma once

#include "app/loadingwindow.h"
#include "export/packageexport.h"
#include "python/interpreter.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

class Exporter;
class ExpandableWidget;
class Trainer;
class Inspector;
class ItpSelector;
class SceneManager;
class ScriptManager;
class View;
class Workspace;
class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;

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
    // order (closeLoadingWindow or handleLoadFailure), closing it closes this window too.
    LoadingWindow *openLoadingWindow();
    // The start has shown its first data: the loading window goes without taking this one along.
    void closeLoadingWindow();
    LoadingWindow *currentLoadingWindow() const { return loadingWindow; }
    ItpSelector *interpreterSelector() const { return itpSelector; }
    QString currentInterpreterPath() const { return interpreterPath; }

public slots:
    void setInterpreter(Interpreter itp);
    // The start failed at the loading window's stage: the window goes and the error is shown,
    // with msg as the details when there are any.
    void handleLoadFailure(QString msg);

    // Starts a training run on the current scene; refused while another run is starting.
    void startTraining();
    QString currentAlgorithm() const { return algorithm; }
    // Opens a saved training run in its replay window; a file that does not read is reported.
    // Returns the run, or null.
    Trainer *openRunFile(const QString &path);
    bool isTrainingStarting() const { return trainingStarting; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildMenuBar();
    QWidget *buildTopWidget();
    QWidget *buildTrainingControls();
    QWidget *buildBody();
    // The scene document shown, or null when the shown tab holds none.
    View *currentView() const;
    void openStartScene();
    void buildDocumentManagers();
    void addFileActions();
    // Until the editor tabs arrive, every document gets a plain tab that is never closed.
    void showDocument(Workspace *workspace);
    void setDocumentMarked(QWidget *document, bool modified);
    void currentTabChanged(int index);
    void openFile();
    void openFolder();
    void saveCurrent(bool as);
    void exportScene();
    // Saved runs: the File menu entry, and the saving of a run started here.
    void addRunActions();
    void chooseRunFile();
    void saveRunOf(Trainer *run, const QString &scenePath);
    void chooseCustomFile();

    ExpandableWidget *explorer = nullptr;
    QTabWidget *editorTab = nullptr;
    Inspector *inspector = nullptr;

    SceneManager *sceneManager = nullptr;
    ScriptManager *scriptManager = nullptr;
    // Documents with changes not yet saved.
    QSet<QWidget *> modifiedDocuments;

    QMenu *fileMenu = nullptr;
    QMenu *editMenu = nullptr;
    QAction *exportAction = nullptr;

    QWidget *topWidget = nullptr;
    QToolBar *modeToolBar = nullptr;
    QActionGroup *modeGroup = nullptr;

    QToolButton *customFileButton = nullptr;
    QComboBox *algorithmBox = nullptr;
    QToolButton *interpreterButton = nullptr;
    QToolButton *trainButton = nullptr;
    ItpSelector *itpSelector = nullptr;
    bool discoveryRequested = false;
    QPointer<LoadingWindow> loadingWindow;
    QMetaObject::Connection loadingCloseLink;

    QString interpreterPath;
    QString algorithm = QStringLiteral("ppo");
    QString customTrainFile;
    Exporter *exporter = nullptr;
    // From the click on Train until the run has sent data or failed.
    bool trainingStarting = false;
    QPointer<Trainer> startingRun;
};
