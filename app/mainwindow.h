#pragma once

#include "app/loadingwindow.h"
#include "export/packageexport.h"
#include "python/interpreter.h"
#include "training/trainingprogram.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>

class DocumentPrompts;
class DocumentWiring;
class EditorTab;
class Explorer;
class Exporter;
class ExpandableWidget;
class Trainer;
class Inspector;
class MainCommands;
class ItpSelector;
class SceneManager;
class ScriptManager;
class View;
class Workspace;
class QAction;
class QActionGroup;
class QComboBox;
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
    // Not owned; every question of the documents' flows goes to it (the program's dialogs by
    // default).
    void setPrompts(DocumentPrompts *prompts);

public slots:
    void setInterpreter(Interpreter itp);
    // The start failed at the loading window's stage: the window goes and the error is shown,
    // with msg as the details when there are any.
    void handleLoadFailure(QString msg);
    // The scene manager's current document changed: Select mode, and its settings on show.
    void sceneChanged(Workspace *workspace);
    void awaitJoint(QString text);

    // Starts a training run on the current scene; refused while another run is starting.
    void startTraining();
    QString currentAlgorithm() const { return algorithm; }
    // Opens a saved training run in its replay window; a file that does not read is reported.
    // Returns the run, or null.
    Trainer *openRunFile(const QString &path);
    bool isTrainingStarting() const { return trainingStarting; }
    // The settings of the runs Train starts, kept for the session; the run folder and the
    // model path are each run's own.
    const trainingprogram::Options &runOptions() const { return trainingOptions; }
    void setRunOptions(const trainingprogram::Options &options);
    // Opens the run settings dialog; its accepted settings become the session's.
    void editRunSettings();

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
    void buildDocuments();
    // The scene document shown, or null when the shown tab holds none.
    View *currentView() const;
    // Saved runs: the File menu entry, and the saving of a run started here.
    void addRunActions();
    void chooseRunFile();
    void saveRunOf(Trainer *run, const QString &scenePath);
    void chooseCustomFile();
    void algorithmChosen(int index);

    Explorer *explorer = nullptr;
    EditorTab *editorTab = nullptr;
    Inspector *inspector = nullptr;

    SceneManager *sceneManager = nullptr;
    ScriptManager *scriptManager = nullptr;
    DocumentWiring *documentWiring = nullptr;
    MainCommands *commands = nullptr;

    QWidget *topWidget = nullptr;
    QToolBar *modeToolBar = nullptr;
    QActionGroup *modeGroup = nullptr;

    QToolButton *customFileButton = nullptr;
    QComboBox *algorithmBox = nullptr;
    QToolButton *interpreterButton = nullptr;
    QToolButton *runSettingsButton = nullptr;
    QToolButton *trainButton = nullptr;
    ItpSelector *itpSelector = nullptr;
    bool discoveryRequested = false;
    QPointer<LoadingWindow> loadingWindow;
    QMetaObject::Connection loadingCloseLink;

    QString interpreterPath;
    QString algorithm = QStringLiteral("ppo");
    QString customTrainFile;
    trainingprogram::Options trainingOptions;
    Exporter *exporter = nullptr;
    // From the click on Train until the run has sent data or failed.
    bool trainingStarting = false;
    QPointer<Trainer> startingRun;
};
