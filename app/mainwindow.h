#pragma once

#include "app/loadingwindow.h"
#include "export/packageexport.h"
#include "python/interpreter.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

class ExpandableWidget;
class Inspector;
class ItpSelector;
class View;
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
    void openStartScene();
    void exportScene();

    ExpandableWidget *explorer = nullptr;
    QTabWidget *editorTab = nullptr;
    Inspector *inspector = nullptr;
    // The one document while documents cannot be opened yet.
    View *startView = nullptr;

    QMenu *fileMenu = nullptr;
    QMenu *editMenu = nullptr;
    QAction *exportAction = nullptr;
    // The package export's folder and names, offered again at the next export.
    ExportSettings exportSettings;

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
};
