#include "app/mainwindow.h"

#include "app/globals.h"
#include "editor/modeactions.h"
#include "editor/view.h"
#include "inspector/expandablewidget.h"
#include "inspector/inspector.h"
#include "export/exporter.h"
#include "python/interpreterdiscovery.h"
#include "scene/scene.h"
#include "training/recordlayout.h"
#include "training/trainer.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(800, 600);
    setWindowTitle(QStringLiteral("Qorv"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/logo.svg")));
    setStatusBar(new QStatusBar(this));

    explorer = new ExpandableWidget(QStringLiteral("EXPLORER"), this, ExpandableWidget::Left);
    editorTab = new QTabWidget(this);
    inspector = new Inspector(QStringLiteral("PROPERTIES"), this);
    inspector->setExpanded(false);
    openStartScene();

    buildMenuBar();
    topWidget = buildTopWidget();

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(topWidget);
    centralLayout->addWidget(buildBody(), 1);
    setCentralWidget(central);

    showMaximized();
}

void MainWindow::buildMenuBar()
{
    QMenuBar *bar = menuBar();
    bar->setNativeMenuBar(false);
    // The layout would otherwise give the bar its size hint; keeping it fixed lets the central
    // widget start right below the drag area that resizeEvent lays out.
    bar->setFixedHeight(menuBarHeight);
    fileMenu = bar->addMenu(QStringLiteral("File"));
    editMenu = bar->addMenu(QStringLiteral("Edit"));
    exportAction = fileMenu->addAction(QStringLiteral("Export as Gym Environment..."), this,
                                       &MainWindow::exportScene);
    exportAction->setEnabled(startView != nullptr);
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("Close Window"), this, &QWidget::close);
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
    modeGroup = new QActionGroup(this);
    modeGroup->setExclusive(true);
    modeactions::addTo(modeToolBar, modeGroup);
    connect(modeGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        if (action->isChecked())
            modeactions::apply(startView, action->data().toInt());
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
    connect(algorithmBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            algorithm = algorithmBox->itemData(index).toString();
        customFileButton->setVisible(index == 0);
    });
    connect(customFileButton, &QToolButton::clicked, this, &MainWindow::chooseCustomFile);

    interpreterButton = new QToolButton(controls);
    interpreterButton->setText(QStringLiteral("No Python found"));

    trainButton = new QToolButton(controls);
    trainButton->setText(QStringLiteral("▶ Train"));
    trainButton->setEnabled(startView != nullptr);
    connect(trainButton, &QToolButton::clicked, this, &MainWindow::startTraining);
    connect(interpreterButton, &QToolButton::clicked, this, &MainWindow::chooseInterpreter);

    interpreters = discoverInterpreters(DiscoveryOptions::fromEnvironment());
    if (!interpreters.isEmpty())
        setInterpreter(interpreters.first());

    auto *layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(customFileButton);
    layout->addWidget(algorithmBox);
    layout->addWidget(interpreterButton);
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

void MainWindow::openStartScene()
{
    startView = new View(editorTab);
    Scene *scene = startView->sceneDocument();
    editorTab->addTab(startView, QIcon(QStringLiteral(":/assets/scene.svg")),
                      QStringLiteral("untitled"));
    connect(scene, &Scene::inspectObject, inspector, &Inspector::inspect);
    connect(scene, &Scene::awaitJoint, startView, &View::setOverlayText);
    inspector->inspect(scene->proxy());
}

void MainWindow::exportScene()
{
    if (startView)
        exportSceneInteractive(startView->sceneDocument(), this, exportSettings);
}

View *MainWindow::currentView() const
{
    return qobject_cast<View *>(editorTab->currentWidget());
}

void MainWindow::setInterpreter(const Interpreter &itp)
{
    interpreterButton->setText(
        QStringLiteral("Python %1%2").arg(itp.version, itp.isVenv ? QStringLiteral(" (venv)") : QString()));
    interpreterPath = itp.path;
}

void MainWindow::chooseCustomFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select File"), rootDir,
                                                      QStringLiteral("Python file (*.py);;All Files (*)"));
    if (path.isEmpty())
        return;
    customTrainFile = path;
    customFileButton->setText(QFileInfo(path).fileName());
}

void MainWindow::chooseInterpreter()
{
    QMenu menu(this);
    for (const Interpreter &itp : std::as_const(interpreters)) {
        QAction *action = menu.addAction(itp.path + QStringLiteral("  (") + itp.version + QLatin1Char(')'));
        action->setCheckable(true);
        action->setChecked(itp.path == interpreterPath);
        connect(action, &QAction::triggered, this, [this, itp] { setInterpreter(itp); });
    }
    if (menu.isEmpty())
        menu.addAction(QStringLiteral("No Python found"))->setEnabled(false);
    menu.exec(interpreterButton->mapToGlobal(QPoint(0, interpreterButton->height())));
}

void MainWindow::startTraining()
{
    View *view = currentView();
    // One start at a time: a second click would cross-wire two runs' signals.
    if (!view || trainingStarting)
        return;
    trainingStarting = true;
    trainButton->setEnabled(false);
    const auto finishStart = [this] {
        trainingStarting = false;
        trainButton->setEnabled(currentView() != nullptr);
    };
    const auto report = [this](const QString &title, const QString &text, const QString &detail) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
        if (!detail.isEmpty())
            box.setInformativeText(detail);
        box.exec();
    };

    delete exporter;
    exporter = new Exporter(this);
    connect(exporter, &Exporter::failed, this, [finishStart, report](const QString &msg) {
        finishStart();
        report(QStringLiteral("Compile-time error"), QStringLiteral("Failed to parse script!"), msg);
    });
    connect(exporter, &Exporter::exported, this,
            [this, finishStart, report](const QString &s, const SceneMeta &sm) {
                auto *run = new Trainer(interpreterPath, s, recordLayoutOf(sm), algorithm, customTrainFile, this);
                startingRun = run;
                connect(run, &Trainer::dataStarted, this, finishStart);
                connect(run, &Trainer::failed, this, [run, finishStart, report](const QString &msg) {
                    finishStart();
                    report(QStringLiteral("Runtime error"), QStringLiteral("Failed to run!"), msg);
                    run->deleteLater();
                });
                run->start();
            });
    exporter->exportForTraining(view->sceneDocument());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    menuBar()->setGeometry(0, 0, width(), menuBarHeight);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Nothing can be unsaved while no document is open, so every close is accepted. The
    // program quits even with training windows open: each run ends its child and its window.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        qDeleteAll(findChildren<Trainer *>(Qt::FindDirectChildrenOnly));
}

void MainWindow::showEvent(QShowEvent *event)
{
    // The frame is extended into the client area only by the Windows window manager; here the
    // window manager's own title bar stays and the menu bar is just the drag area.
    QMainWindow::showEvent(event);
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
