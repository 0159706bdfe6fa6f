#include "app/mainwindow.h"

#include "app/dialogprompts.h"
#include "app/documentwiring.h"
#include "app/maincommands.h"
#include "app/statusfields.h"
#include "app/trainingstrip.h"
#include "app/trainingtarget.h"
#include "app/viewcommands.h"
#include "core/folders.h"
#include "core/recoverysession.h"
#include "editor/modeactions.h"
#include "editor/view.h"
#include "inspector/expandablewidget.h"
#include "inspector/inspector.h"
#include "python/itpselector.h"
#include "scene/scene.h"
#include "scripteditor/scripteditor.h"
#include "training/agentplay.h"
#include "training/comparisonwindow.h"
#include "training/runfile.h"
#include "training/savedrun.h"
#include "training/trainer.h"
#include "training/trainingprogress.h"
#include "training/trainingwindow.h"
#include "workspace/documentrecovery.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"
#include "workspace/welcomepage.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , folder(rootDirFor(QCoreApplication::applicationDirPath()))
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(800, 600);
    setWindowTitle(QStringLiteral("Qorv"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/logo.svg")));
    setStatusBar(new QStatusBar(this));

    explorer = new Explorer(QStringLiteral("EXPLORER"), this);
    explorer->setStartFolder(folder.dialogDir());
    connect(explorer, &Explorer::runOpened, this, &MainWindow::openRunFile);
    connect(explorer, &Explorer::compareRequested, this, &MainWindow::compareRuns);
    editorTab = new EditorTab(this);
    inspector = new Inspector(QStringLiteral("PROPERTIES"), this);
    inspector->setExpanded(false);
    buildDocuments();
    wireWelcomePage();
    setPrompts(DialogPrompts::instance());
    new StatusFields(statusBar(), sceneManager, scriptManager, editorTab);

    buildMenuBar();
    topWidget = buildTopWidget();

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(topWidget);
    centralLayout->addWidget(buildBody(), 1);
    setCentralWidget(central);
    updateModeTools();

    showMaximized();
    setPanelWidths(0, 0);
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
    new ViewCommands(this, sceneManager, editorTab, explorer, inspector);
    commands->addHelpMenu();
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
    // Discovery starts once the window is painted (see event()) and ends in the event loop,
    // within its deadline.
    strip = new TrainingStrip(target, &folder, this, top);
    connect(strip, &TrainingStrip::startBegun, this, [this] { openLoadingWindow(); });
    connect(strip, &TrainingStrip::stageReached, this, [this](Status status) {
        if (loadingWindow)
            loadingWindow->setStatus(status);
    });
    connect(strip, &TrainingStrip::startFailed, this, &MainWindow::handleLoadFailure);
    connect(strip, &TrainingStrip::startSucceeded, this, &MainWindow::closeLoadingWindow);
    connect(strip, &TrainingStrip::message, statusBar(), &QStatusBar::showMessage);
    connect(strip, &TrainingStrip::scriptLineRequested, this,
            [this](const QString &file, int line) {
                scriptManager->openWorkspaceFromPath(file);
                if (auto *editor = qobject_cast<ScriptEditor *>(editorTab->currentWidget())) {
                    editor->setCursorPosition(line - 1, 0);
                    editor->ensureLineVisible(line - 1);
                    activateWindow();
                    editor->setFocus();
                }
            });
    layout->addWidget(strip);
    return top;
}

QWidget *MainWindow::buildBody()
{
    // The user sizes the panels by their edges; the documents take what the window gains.
    bodySplitter = new QSplitter(Qt::Horizontal, this);
    bodySplitter->setObjectName(QStringLiteral("BodySplitter"));
    bodySplitter->setChildrenCollapsible(false);
    bodySplitter->setHandleWidth(3);
    bodySplitter->addWidget(explorer);
    bodySplitter->addWidget(editorTab);
    bodySplitter->addWidget(inspector);
    bodySplitter->setStretchFactor(0, 0);
    bodySplitter->setStretchFactor(1, 1);
    bodySplitter->setStretchFactor(2, 0);
    return bodySplitter;
}

void MainWindow::setPanelWidths(int explorerWidth, int propertiesWidth)
{
    // A narrow window keeps most of its width for the scene; each panel stays wide enough for
    // its rows.
    // The window is maximized later by the window manager: its screen says how wide it will be.
    const int share = qMax(width(), screen() ? screen()->availableGeometry().width() : 0) / 5;
    const auto fit = [share](int wanted, int floor) {
        return qMax(floor, wanted > 0 ? wanted : qMin(kDefaultPanelWidth, share));
    };
    inspector->setRememberedWidth(fit(propertiesWidth, Inspector::kNarrowestRows));
    explorer->setRememberedWidth(fit(explorerWidth, ExpandableWidget::kNarrowestContent));
}

void MainWindow::setSessionSettings(QSettings *settings)
{
    sessionSettings = settings;
    recent = RecentPlaces(settings);
    showRecent();
    if (settings)
        setPanelWidths(settings->value(QStringLiteral("panels/explorer")).toInt(),
                       settings->value(QStringLiteral("panels/properties")).toInt());
}

View *MainWindow::currentView() const
{
    return sceneManager->currentView();
}

void MainWindow::buildDocuments()
{
    sceneManager = new SceneManager(this);
    scriptManager = new ScriptManager(this);
    sceneManager->setFolder(&folder);
    scriptManager->setFolder(&folder);
    documentWiring = new DocumentWiring(this, sceneManager, scriptManager, editorTab, explorer,
                                        inspector, &folder);
    target = new TrainingTarget(sceneManager, scriptManager, editorTab, this);
    connect(sceneManager, &SceneManager::workspaceChanged, this, &MainWindow::sceneChanged);
    connect(sceneManager, &SceneManager::awaitJoint, this, &MainWindow::awaitJoint);
    connect(editorTab, &EditorTab::requestOpenFile, this, [this] { commands->openFile(); });
}

void MainWindow::setPrompts(DocumentPrompts *prompts)
{
    this->prompts = prompts;
    sceneManager->setPrompts(prompts);
    scriptManager->setPrompts(prompts);
    editorTab->setPrompts(prompts);
    explorer->setPrompts(prompts);
    if (strip)
        strip->setPrompts(prompts);
}

Session MainWindow::session() const
{
    Session open;
    open.folder = folder.path();
    for (int index = 0; index < editorTab->count(); ++index) {
        const Workspace *document = editorTab->tabInfo(index).workspace;
        if (document && !document->filePath.isEmpty())
            open.files.append(document->filePath);
    }
    if (const Workspace *shown = editorTab->currentTabInfo().workspace)
        open.current = shown->filePath;
    return open;
}

void MainWindow::openDocument(const QString &path)
{
    if (QFileInfo(path).suffix() == scriptManager->extension())
        scriptManager->openWorkspaceFromPath(path);
    else
        sceneManager->openWorkspaceFromPath(path);
}

void MainWindow::wireWelcomePage()
{
    WelcomePage *page = editorTab->welcomePage();
    connect(page, &WelcomePage::newSceneRequested, sceneManager, &WorkspaceManager::newWorkspace);
    page->setExamplesFolder(QDir(folder.rootDir()).filePath(QStringLiteral("examples")));
    connect(page, &WelcomePage::examplesRequested, explorer, &Explorer::openFolder);
    connect(page, &WelcomePage::recentFolderRequested, explorer, &Explorer::openFolder);
    connect(page, &WelcomePage::recentFileRequested, this, &MainWindow::openDocument);
    // What was opened or saved last is offered on the welcome page, also after a restart.
    connect(explorer, &Explorer::dirOpened, this, [this](const QString &path) {
        recent.addFolder(path);
        showRecent();
    });
    for (WorkspaceManager *manager : {static_cast<WorkspaceManager *>(sceneManager),
                                      static_cast<WorkspaceManager *>(scriptManager)}) {
        connect(manager, &WorkspaceManager::workspaceLoaded, this, [this](Workspace *document) {
            recent.addFile(document->filePath);
            showRecent();
        });
        connect(manager, &WorkspaceManager::workspaceSaved, this, [this](Workspace *document) {
            recent.addFile(document->filePath);
            showRecent();
        });
    }
}

void MainWindow::showRecent()
{
    editorTab->welcomePage()->setRecent(recent.folders(), recent.files());
}

void MainWindow::openSession(const Session &session)
{
    if (!session.folder.isEmpty() && QFileInfo(session.folder).isDir())
        explorer->openFolder(session.folder);
    for (const QString &path : session.files) {
        if (QFileInfo(path).isFile())
            openDocument(path);
    }
    if (!session.current.isEmpty())
        editorTab->focusWorkspace(WorkspaceManager::normalizedPath(session.current));
}

void MainWindow::updateModeTools()
{
    if (modeGroup)
        modeGroup->setEnabled(sceneManager->currentView() != nullptr);
}

void MainWindow::guardDocuments(const QString &root)
{
    if (recovery)
        return;
    const QString recoveryRoot = root.isEmpty() ? RecoverySession::defaultRoot() : root;
    recovery = new DocumentRecovery({sceneManager, scriptManager}, editorTab, this);
    connect(recovery, &DocumentRecovery::autosaveFailed, statusBar(),
            [this](const QString &reason) { statusBar()->showMessage(reason); });
    QString error;
    if (!recovery->start(recoveryRoot, &error))
        statusBar()->showMessage(error + QStringLiteral(" Unsaved work is not autosaved."));
    recovery->offerLeftovers(recoveryRoot);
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
        // Each scene keeps its selection across tab switches.
        view->sceneDocument()->inspectSelection();
    } else {
        inspector->clear();
        inspector->setExpanded(false);
    }
    updateModeTools();
}

void MainWindow::awaitJoint(QString text)
{
    if (View *view = sceneManager->currentView())
        view->setOverlayText(text);
}

LoadingWindow *MainWindow::openLoadingWindow()
{
    if (loadingWindow) {
        disconnect(loadingCloseLink);
        loadingWindow->close();
    }
    loadingWindow = new LoadingWindow(this);
    // Escape or closing it gives up the start; the program and its documents stay.
    loadingCloseLink = connect(loadingWindow, &LoadingWindow::cancelRequested, this, [this] {
        if (strip)
            strip->cancelStart();
    });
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

    // The kind leads the text: as the title it was cut short by the narrow box.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Train"),
                    errorKind(stage) + QStringLiteral(" error: ") + failureText(stage), {}, this);
    if (!msg.isEmpty())
        box.setInformativeText(msg);
    box.exec();
}

void MainWindow::addRunActions()
{
    // Beside the other ways of opening: right after "Open Folder".
    QMenu *menu = commands->fileMenu();
    const QList<QAction *> actions = menu->actions();
    const qsizetype folder = actions.indexOf(commands->openFolderAction());
    QAction *before = folder >= 0 ? actions.value(folder + 1) : nullptr;
    auto *openRun = new QAction(QStringLiteral("Open &Run..."), menu);
    connect(openRun, &QAction::triggered, this, &MainWindow::chooseRunFile);
    menu->insertAction(before, openRun);
    auto *playAgent = new QAction(QStringLiteral("&Play Agent..."), menu);
    playAgent->setObjectName(QStringLiteral("PlayAgentAction"));
    connect(playAgent, &QAction::triggered, this, &MainWindow::playAgent);
    // An agent plays on a scene: offered while one is shown, as the export is.
    connect(menu, &QMenu::aboutToShow, playAgent,
            [this, playAgent] { playAgent->setEnabled(target && target->scene()); });
    menu->insertAction(before, playAgent);
    auto *compare = new QAction(QStringLiteral("Co&mpare Runs..."), menu);
    connect(compare, &QAction::triggered, this, &MainWindow::chooseRunsToCompare);
    menu->insertAction(before, compare);
}

void MainWindow::chooseRunsToCompare()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Compare Runs"), folder.dialogDir(),
        QStringLiteral("Saved training runs (*.%1)").arg(QLatin1String(runfile::kSuffix)));
    if (!paths.isEmpty())
        compareRuns(paths);
}

ComparisonWindow *MainWindow::compareRuns(const QStringList &paths)
{
    auto *window = new ComparisonWindow(paths, this);
    window->show();
    return window;
}

void MainWindow::playAgent()
{
    View *view = target->scene();
    if (!view) {
        QMessageBox::information(this, QStringLiteral("Play Agent"),
                                 QStringLiteral("Open a scene to play an agent on."));
        return;
    }
    const QString runs = folder.path().isEmpty()
                             ? folder.dialogDir()
                             : QDir(folder.path()).filePath(QStringLiteral("runs"));
    AgentPlay::askAndPlay(this, view->sceneDocument(), view->filePath, strip->interpreterPath(),
                          runs, this);
}

void MainWindow::chooseRunFile()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Run"), folder.dialogDir(),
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

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    menuBar()->setGeometry(0, 0, width(), menuBarHeight);
}

bool MainWindow::confirmStopRuns()
{
    QStringList lines;
    for (const Trainer *run : findChildren<Trainer *>(Qt::FindDirectChildrenOnly)) {
        // A player loses nothing when it stops.
        if (!run->isRunning() || run->isPlayer())
            continue;
        const qint64 steps =
            run->resumedStep()
            + TrainingProgress::of(run->records(), run->environments(), 0, 0).steps;
        const QString name = run->savePath().isEmpty()
                                 ? QStringLiteral("unsaved run")
                                 : QFileInfo(run->savePath()).completeBaseName();
        lines.append(QStringLiteral("  %1: %L2 steps").arg(name).arg(steps));
    }
    if (lines.isEmpty())
        return true;
    const QString text =
        lines.size() == 1
            ? QStringLiteral("A run is still training:\n%1\n\nClosing Qorv stops it; its model is "
                             "saved as far as it got either way.\n\nStop the training and close?")
                  .arg(lines.constFirst())
            : QStringLiteral("%1 runs are still training:\n%2\n\nClosing Qorv stops them; their "
                             "models are saved as far as they got either way.\n\nStop the "
                             "training and close?")
                  .arg(lines.size())
                  .arg(lines.join(u'\n'));
    return prompts->confirm(this, QStringLiteral("Close Qorv"), text);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Runs are asked about first: a cancel there must leave every tab open.
    if (!confirmStopRuns()) {
        event->ignore();
        return;
    }
    // Every modified document is offered for saving; a cancel or a failed save keeps the
    // program open with the edits.
    const Session open = session();
    if (!editorTab->closeAll()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    if (sessionSettings) {
        open.write(*sessionSettings);
        sessionSettings->setValue(QStringLiteral("panels/explorer"), explorer->contentWidth());
        sessionSettings->setValue(QStringLiteral("panels/properties"), inspector->contentWidth());
    }
    // Every document was saved or dropped by the user's choice: nothing is left to recover.
    if (recovery)
        recovery->endSession();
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
    if (event->type() == QEvent::UpdateRequest && strip && !discoveryRequested) {
        discoveryRequested = true;
        QTimer::singleShot(0, strip->interpreterSelector(), &ItpSelector::startDiscovery);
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
