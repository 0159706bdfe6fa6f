#pragma once

#include "export/packageexport.h"

#include <QMainWindow>
#include <QString>

class ExpandableWidget;
class Inspector;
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
    void exportScene();

    ExpandableWidget *explorer = nullptr;
    QTabWidget *editorTab = nullptr;
    Inspector *inspector = nullptr;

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

    QString interpreterPath;
    QString algorithm = QStringLiteral("ppo");
    QString customTrainFile;
};
