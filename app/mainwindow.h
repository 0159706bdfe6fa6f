#pragma once

#include <QMainWindow>
#include <QSet>
#include <QString>

class ExpandableWidget;
class Inspector;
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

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

    QString interpreterPath;
    QString algorithm = QStringLiteral("ppo");
    QString customTrainFile;
};
