#include "app/mainwindow.h"

#include "app/documentwiring.h"
#include "app/maincommands.h"
#include "app/runsettingsdialog.h"
#include "core/folders.h"
#include "editor/modeactions.h"
#include "editor/view.h"
#include "export/exporter.h"
#include "inspector/expandablewidget.h"
#include "inspector/inspector.h"
#include "python/analysisinterpreter.h"
#include "python/interpreterdiscovery.h"
#include "python/itpselector.h"
#include "scene/scene.h"
#include "scripteditor/scripteditor.h"
#include "training/recordlayout.h"
#include "training/runfile.h"
#include "training/savedrun.h"
#include "training/trainer.h"
#include "training/trainingwindow.h"
#include "workspace/dialogprompts.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , trainingOptions(RunSettingsDialog::defaults())
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(800, 600);
    setWindowTitle(QStringLiteral("Qorv"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/logo.svg")));
    setStatusBar(new QStatusBar(this));

    explorer = new Explorer(QStringLiteral("EXPLORER"), this);
    connect(explorer, &Explorer::runOpened, this, &MainWindow::openRunFile);
    editorTab = new EditorTab(this);
    inspector = new Inspector(QStringLiteral("PROPERTIES"), this);
    inspector->setExpanded(false);
    buildDocuments();

    buildMenuBar();
    topWidget = buildTopWidget();

    // Discovery starts once the window is painted (see event()) and ends in the event loop,
    // within its deadline; the first interpreter it finds becomes current unless the user has
    // chosen one by then.
    itpSelector = new ItpSelector(this);
    connect(itpSelector, &ItpSelector::itpSelected, this, &MainWindow::setInterpreter);
    connect(itpSelector, &ItpSelector::discoveryFinished, this, [this] {
        if (!interpreterPath.isEmpty())
            return;
        if (itpSelector->interpreters().isEmpty())
            interpreterButton->setText(QStringLiteral("No Python found"));
        else
            setInterpreter(itpSelector->interpreters().first());
    });
    connect(interpreterButton, &QToolButton::clicked, itpSelector, &ItpSelector::choose);
    if (itpSelector->isDiscovering())
        interpreterButton->setText(QStringLiteral("Looking for Python..."));

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(topWidget);
    centralLayout->addWidget(buildBody(), 1);
    setCentralWidget(central);

    showMaximized();
}

MainWindow::~MainWindow()
{
    // The loading window is a child and goes with this one: that must not ask this window,
    // already half destroyed, to close.
    disconnect(loadingCloseLink);
    // The documents go with the tabs, and the managers then report that none is current: that
    // must reach neither this window nor the wiring, half destroyed by then.
    disconnect(sceneManager, nullptr, this, nullptr);
    delete documentWiring;
}

void MainWindow::buildMenuBar()
{
    QMenuBar *bar = menuBar();
    bar->setNativeMenuBar(false);
    // The layout would otherwise give the bar its size hint; keeping it fixed lets the central
    // widget start right below the drag area that resizeEvent lays out.
    bar->setFixedHeight(menuBarHeight);
    commands = new MainCommands(this, sceneManager, scriptManager, editorTab, explorer);
    addRunActions();
    bar->raise();
    bar->installEventFilter(this);
}

QWidget *MainWindow::buildTopWidget()
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopWidget"));
    // Without this a plain QWidget ignores the background and border rules of the style sheet.
    top->setAttribute(Qt::WA_StyledBackground);

    modeToolBar = new QToolBar(top);
    modeToolBar->setMovable(false);
    modeToolBar->setFloatable(false);
    modeToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    modeToolBar->setIconSize(QSize(18, 18));
    modeGroup = new QActionGroup(this);
    modeGroup->setExclusive(true);
    modeactions::addTo(modeToolBar, modeGroup);
    // The modes act on the scene the scene manager has as current, whichever tab shows it.
    connect(modeGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        if (action->isChecked())
            modeactions::apply(sceneManager->currentView(), Scene::Mode(action->data().toInt()));
    });

    auto *spring = new QWidget(top);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *layout = new QHBoxLayout(top);
    layout->addWidget(modeToolBar);
    layout->addWidget(spring);
    layout->addWidget(buildTrainingControls());
    return top;
}

QWidget *MainWindow::buildTrainingControls()
{
    auto *controls = new QWidget(this);

    customFileButton = new QToolButton(controls);
    customFileButton->setText(QStringLiteral("No file selected"));
    customFileButton->hide();

    algorithmBox = new QComboBox(controls);
    algorithmBox->setObjectName(QStringLiteral("ComboBox"));
    algorithmBox->addItem(QStringLiteral("Custom"), QStringLiteral("custom"));
    algorithmBox->addItem(QStringLiteral("PPO"), QStringLiteral("ppo"));
    algorithmBox->addItem(QStringLiteral("SAC"), QStringLiteral("sac"));
    algorithmBox->setCurrentIndex(1);
    connect(algorithmBox, &QComboBox::currentIndexChanged, this, &MainWindow::algorithmChosen);
    connect(customFileButton, &QToolButton::clicked, this, &MainWindow::chooseCustomFile);

    interpreterButton = new QToolButton(controls);
    interpreterButton->setText(QStringLiteral("No Python found"));

    runSettingsButton = new QToolButton(controls);
    // An icon keeps the strip narrow enough for every mode button in a small window.
    runSettingsButton->setText(QStringLiteral("Run Settings..."));
    runSettingsButton->setIcon(QIcon(QStringLiteral(":/assets/run_settings.svg")));
    runSettingsButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    runSettingsButton->setToolTip(QStringLiteral(
        "Run Settings: steps, environments, seed, threads, evaluations, checkpoints, resuming"));
    connect(runSettingsButton, &QToolButton::clicked, this, &MainWindow::editRunSettings);

    trainButton = new QToolButton(controls);
    trainButton->setText(QStringLiteral("▶ Train"));
    trainButton->setEnabled(currentView() != nullptr);
    connect(trainButton, &QToolButton::clicked, this, &MainWindow::startTraining);

    auto *layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(customFileButton);
    layout->addWidget(algorithmBox);
    layout->addWidget(interpreterButton);
    layout->addWidget(runSettingsButton);
    layout->addWidget(trainButton);
    return controls;
}

QWidget *MainWindow::buildBody()
{
    auto *body = new QWidget(this);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(explorer);
    layout->addWidget(editorTab, 1);
    layout->addWidget(inspector);
    return body;
}

View *MainWindow::currentView() const
{
    return sceneManager->currentView();
}

void MainWindow::buildDocuments()
{
    sceneManager = new SceneManager(this);
    scriptManager = new ScriptManager(this);
    for (WorkspaceManager *manager : {static_cast<WorkspaceManager *>(sceneManager),
                                      static_cast<WorkspaceManager *>(scriptManager)}) {
        manager->setRootDir(rootDir);
        manager->setWorkspaceDir(workspaceDir);
    }
    documentWiring =
        new DocumentWiring(this, sceneManager, scriptManager, editorTab, explorer, inspector);
    connect(sceneManager, &SceneManager::workspaceChanged, this, &MainWindow::sceneChanged);
    connect(sceneManager, &SceneManager::awaitJoint, this, &MainWindow::awaitJoint);
    connect(editorTab, &EditorTab::requestOpenFile, this, [this] { commands->openFile(); });
}

void MainWindow::setPrompts(DocumentPrompts *prompts)
{
    sceneManager->setPrompts(prompts);
    scriptManager->setPrompts(prompts);
    editorTab->setPrompts(prompts);
    explorer->setPrompts(prompts);
}

void MainWindow::sceneChanged(Workspace *workspace)
{
    View *view = sceneManager->currentView();
    if (view) {
        // A scene already in Select mode needs only the view's part: the scene's would show its
        // settings once more, and the inspector rebuild is most of a tab switch.
        if (view->sceneDocument()->mode() == Scene::Mode::Select)
            view->setSelectMode(Scene::Mode::Select);
        else
            modeactions::apply(view, Scene::Mode::Select);
        if (modeGroup && !modeGroup->actions().isEmpty())
            modeGroup->actions().constFirst()->setChecked(true);
    }
    if (workspace && view) {
        inspector->setExpanded(true);
        view->sceneDocument()->deselectAllObjects();
    } else {
        inspector->clear();
        inspector->setExpanded(false);
    }
    if (trainButton)
        trainButton->setEnabled(view != nullptr && !trainingStarting);
}

void MainWindow::awaitJoint(QString text)
{
    if (View *view = sceneManager->currentView())
        view->setOverlayText(text);
}

void MainWindow::setInterpreter(Interpreter itp)
{
    interpreterButton->setText(
        QStringLiteral("Python %1%2")
            .arg(itp.version, itp.isVenv ? QStringLiteral(" (venv)") : QString()));
    interpreterPath = itp.path;
    analysisinterpreter::setChosen(itp);
}

LoadingWindow *MainWindow::openLoadingWindow()
{
    if (loadingWindow) {
        disconnect(loadingCloseLink);
        loadingWindow->close();
    }
    loadingWindow = new LoadingWindow(this);
    // Escape closes (and so deletes) the dialog: the user gives up the start and the program.
    loadingCloseLink = connect(loadingWindow, &QObject::destroyed, this, &QWidget::close);
    loadingWindow->show();
    return loadingWindow;
}

void MainWindow::closeLoadingWindow()
{
    disconnect(loadingCloseLink);
    if (loadingWindow)
        loadingWindow->close();
}

void MainWindow::handleLoadFailure(QString msg)
{
    if (!loadingWindow)
        return;
    const Status stage = loadingWindow->status();
    closeLoadingWindow();

    QMessageBox box(QMessageBox::Warning, errorKind(stage) + QStringLiteral(" error"),
                    failureText(stage));
    if (!msg.isEmpty())
        box.setInformativeText(msg);
    box.exec();
}

void MainWindow::chooseCustomFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select File"), rootDir,
                                     QStringLiteral("Python file (*.py);;All Files (*)"));
    if (path.isEmpty())
        return;
    customTrainFile = path;
    customFileButton->setText(QFileInfo(path).fileName());
}

void MainWindow::algorithmChosen(int index)
{
    if (index < 0)
        return;
    algorithm = algorithmBox->itemData(index).toString();
    customFileButton->setVisible(algorithm == QLatin1String("custom"));
    // A training file builds its own model: nothing could continue the chosen one.
    if (algorithm == QLatin1String("custom") && !trainingOptions.resumeFrom.isEmpty()) {
        statusBar()->showMessage(
            QStringLiteral("Resume from checkpoint cleared: a training file starts its own model "
                           "(%1).")
                .arg(QDir::toNativeSeparators(trainingOptions.resumeFrom)),
            15000);
        trainingOptions.resumeFrom.clear();
    }
}

void MainWindow::setRunOptions(const trainingprogram::Options &options)
{
    trainingOptions = options;
    // Each run gets its own folder and model beside its saved records.
    trainingOptions.runFolder.clear();
    trainingOptions.modelPath.clear();
}

void MainWindow::editRunSettings()
{
    RunSettingsDialog dialog(trainingOptions, algorithm, this);
    dialog.setModelFolder(
        QDir(workspaceDir.isEmpty() ? rootDir : workspaceDir).filePath(QStringLiteral("runs")));
    if (dialog.exec() == QDialog::Accepted)
        setRunOptions(dialog.options());
}

void MainWindow::startTraining()
{
    View *view = currentView();
    // One start at a time: a second click would cross-wire two runs' signals.
    if (!view || trainingStarting)
        return;
    const QString resume = trainingOptions.resumeFrom;
    if (!resume.isEmpty() && !QFileInfo(resume).isFile()) {
        QMessageBox::warning(this, QStringLiteral("Train"),
                             QStringLiteral("The model to resume from, \"%1\", does not exist.\n"
                                            "Choose another one in Run Settings, or clear it.")
                                 .arg(QDir::toNativeSeparators(resume)));
        return;
    }
    trainingStarting = true;
    trainButton->setEnabled(false);
    const auto finishStart = [this] {
        trainingStarting = false;
        trainButton->setEnabled(currentView() != nullptr);
    };

    LoadingWindow *loading = openLoadingWindow();
    delete exporter;
    exporter = new Exporter(this);
    connect(exporter, &Exporter::statusChanged, loading, &LoadingWindow::setStatus);
    connect(exporter, &Exporter::failed, this, [this, finishStart](const QString &msg) {
        finishStart();
        handleLoadFailure(msg);
    });
    const QString scenePath = view->filePath;
    connect(exporter, &Exporter::exported, this,
            [this, finishStart, scenePath](const QString &s, const SceneMeta &sm) {
                if (loadingWindow)
                    loadingWindow->setStatus(ImportingModules);
                auto *run = new Trainer(interpreterPath, s, recordLayoutOf(sm), algorithm,
                                        customTrainFile, this);
                startingRun = run;
                saveRunOf(run, scenePath);
                connect(run, &Trainer::importFinished, this, [this] {
                    if (loadingWindow)
                        loadingWindow->setStatus(Running);
                });
                connect(run, &Trainer::dataStarted, this, [this, finishStart] {
                    finishStart();
                    closeLoadingWindow();
                });
                connect(run, &Trainer::failed, this, [this, run, finishStart](const QString &msg) {
                    finishStart();
                    handleLoadFailure(msg);
                    run->deleteLater();
                });
                run->start();
            });
    exporter->exportForTraining(view->sceneDocument());
}

void MainWindow::addRunActions()
{
    // Beside the other ways of opening: right after "Open Folder".
    QMenu *menu = commands->fileMenu();
    const QList<QAction *> actions = menu->actions();
    QAction *before = nullptr;
    for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
        if (actions.at(i)->text() == QLatin1String("Open Folder"))
            before = actions.at(i + 1);
    }
    auto *openRun = new QAction(QStringLiteral("Open Run..."), menu);
    connect(openRun, &QAction::triggered, this, &MainWindow::chooseRunFile);
    menu->insertAction(before, openRun);
}

void MainWindow::chooseRunFile()
{
    const QString start = workspaceDir.isEmpty() ? rootDir : workspaceDir;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Run"), start,
                                     QStringLiteral("Saved training run (*.%1);;All Files (*)")
                                         .arg(QLatin1String(runfile::kSuffix)));
    if (!path.isEmpty())
        openRunFile(path);
}

Trainer *MainWindow::openRunFile(const QString &path)
{
    QString error;
    Trainer *run = openSavedRun(path, &error, this);
    if (!run) {
        QMessageBox::warning(this, QStringLiteral("Open Run"),
                             QStringLiteral("Could not open \"%1\".\n%2")
                                 .arg(QDir::toNativeSeparators(path), error));
        return nullptr;
    }
    if (!run->window()) {
        delete run;
        QMessageBox::information(
            this, QStringLiteral("Open Run"),
            QStringLiteral("\"%1\" holds no records yet.").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    return run;
}

void MainWindow::saveRunOf(Trainer *run, const QString &scenePath)
{
    trainingprogram::Options options = trainingOptions;
    const bool custom = algorithm == QLatin1String("custom");
    // A training file does its own learning: the built-in evaluations and checkpoints are not
    // in it, and the window should not wait for them.
    if (custom) {
        options.evaluationInterval = 0;
        options.checkpointInterval = 0;
        options.resumeFrom.clear();
    }
    // Into the open folder, else beside the scene; a scene never saved has no folder of its own.
    QString folder = workspaceDir;
    if (folder.isEmpty())
        folder = scenePath.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                     : QFileInfo(scenePath).absolutePath();
    const QDir runs(QDir(folder).filePath(QStringLiteral("runs")));
    const QString sceneName =
        scenePath.isEmpty() ? QStringLiteral("untitled") : QFileInfo(scenePath).fileName();
    const QString runPath =
        runs.filePath(runfile::fileNameFor(sceneName, QDateTime::currentDateTime()));
    // The monitored output goes into a folder named like the run file, and the model beside it.
    const QString runBase = runPath.left(runPath.size() - qsizetype(sizeof runfile::kSuffix));
    QString error;
    const bool folderMade = runs.mkpath(QStringLiteral("."));
    if (folderMade) {
        options.runFolder = runBase;
        if (!custom)
            options.modelPath = runBase + QStringLiteral(".zip");
    }
    // Before saveTo: the saved run's header records the settings.
    run->setOptions(options);
    if (!folderMade || !run->saveTo(runPath, sceneName, &error)) {
        // The run itself goes on; only its record on disk is missing.
        statusBar()->showMessage(
            QStringLiteral("The run is not saved: %1 (%2)")
                .arg(QDir::toNativeSeparators(runs.path()),
                     error.isEmpty() ? QStringLiteral("cannot create the folder") : error),
            15000);
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    menuBar()->setGeometry(0, 0, width(), menuBarHeight);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Every modified document is offered for saving; a cancel or a failed save keeps the
    // program open with the edits.
    if (!editorTab->closeAll()) {
        event->ignore();
        return;
    }
    // The program quits even with training windows open: each run ends its child and its window.
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    const QList<Trainer *> runs = findChildren<Trainer *>(Qt::FindDirectChildrenOnly);
    // Each stop waits for its program to save the model it reached.
    for (Trainer *run : runs)
        TrainingWindow::stopRun(run);
    qDeleteAll(runs);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // The frame is extended into the client area only by the Windows window manager; here the
    // window manager's own title bar stays and the menu bar is just the drag area.
    QMainWindow::showEvent(event);
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // After the first paint: probes of slow interpreters (version-manager shims) would otherwise
    // take the processor while the window is being shown.
    if (event->type() == QEvent::UpdateRequest && itpSelector && !discoveryRequested) {
        discoveryRequested = true;
        QTimer::singleShot(0, itpSelector, &ItpSelector::startDiscovery);
    }
    return handled;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menuBar() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // A press on a menu title must open the menu: once the window manager owns the pointer
        // for a move, the menu bar never sees the release.
        if (press->button() == Qt::LeftButton && windowHandle()
            && !menuBar()->actionAt(press->position().toPoint())) {
            windowHandle()->startSystemMove();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
