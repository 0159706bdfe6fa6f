#pragma once

#include "export/packageexport.h"

#include "python/interpreter.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

class Exporter;
class ExpandableWidget;
class Trainer;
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

    void setInterpreter(const Interpreter &itp);
    // Starts a training run on the current scene; refused while another run is starting.
    void startTraining();
    QString currentAlgorithm() const { return algorithm; }
    bool isTrainingStarting() const { return trainingStarting; }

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
    void openStartScene();
    void exportScene();
    void chooseCustomFile();
    void chooseInterpreter();
    View *currentView() const;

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

    QString interpreterPath;
    QString algorithm = QStringLiteral("ppo");
    QString customTrainFile;
    QList<Interpreter> interpreters;
    Exporter *exporter = nullptr;
    // From the click on Train until the run has sent data or failed.
    bool trainingStarting = false;
    QPointer<Trainer> startingRun;
};
