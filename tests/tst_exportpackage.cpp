/*
 * Tests the Python package export end to end. exportScenePackage writes assets/<name>.json,
 * base/<name>.py and <name>.py under a root folder, and exportpython::run then runs driver scripts
 * or inline code against them, giving an exit code, stdout and stderr. It also checks the
 * ExportDialog's validation and class-name derivation, the confirmation text, and the SceneManager
 * menu path, which fills the dialog and remembers accepted settings for each scene. The
 * interactive calls block in modal dialogs, so answerModals drives them from a polling timer.
 * Failures are provoked with dangling symbolic links, and with folders placed where files should
 * go.
 */
#include "core/workspacefolder.h"
#include "editor/view.h"
#include "export/codegen.h"
#include "export/exportconfirmation.h"
#include "export/exportdialog.h"
#include "export/packageexport.h"
#include "scene/scene.h"
#include "tst_exportpython.h"
#include "tst_exportscenes.h"
#include "workspace/scenemanager.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace exportscenes;

namespace {

// Returns an empty string when the file cannot be opened, so a missing file compares unequal to
// any non-empty expected text.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Paths are relative to root and sorted, so comparisons with literal lists do not depend on the
// order in which the directory is iterated.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Callers use the result without checking it, so the names must match the dialog's object names.
QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

// Clicks every push button whose text matches exactly; if none matches, nothing happens and the
// dialog stays open.
void click(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            button->click();
    }
}

// Answers the modal windows that open while `action` runs: `handle` gets each export dialog,
// every warning box is closed and its text collected.
QStringList answerModals(const std::function<void(ExportDialog *)> &handle,
                         const std::function<void()> &action)
{
    QStringList warnings;
    QTimer timer;
    // The action blocks in a modal event loop, and this timeout runs inside that loop; that is how
    // the handler reaches a dialog that the blocking call opened. A handler that leaves its dialog
    // open is simply called again on the next tick.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            warnings.append(box->text());
            box->close();
        } else if (auto *dialog = qobject_cast<ExportDialog *>(modal)) {
            handle(dialog);
        }
    });
    // Every 20 ms the check looks at whichever modal window is on top at that moment.
    timer.start(20);
    // Returns only once the action does, that is after every modal it opened has been closed; the
    // timer dies with this frame.
    action();
    return warnings;
}

} // namespace

class TestExportPackage : public QObject
{
    Q_OBJECT

private slots:
    void packageChecks();
    void makeEnvFromConfig();
    void demonstrationStops_data();
    void demonstrationStops();
    void rewriteExport();
    void folderFailure();
    void fileFailureIsReported();
    void classNameFromFileName_data();
    void classNameFromFileName();
    void refusedInput_data();
    void refusedInput();
    void interactiveExport();
    void classNamedAsTyped();
    void confirmationText_data();
    void confirmationText();
    void menuDefaults_data();
    void menuDefaults();
    void menuRemembersTheScene();
};

void TestExportPackage::packageChecks()
{
    Scene scene;
    // The example scene plus the arm, exported into a package folder so that Python can import it
    // as cartpkg from the parent folder.
    buildExampleScene(scene);
    buildArm(scene);
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("cartpkg"));
    // The root is created beforehand because the export writes into an existing folder.
    QVERIFY(QDir().mkdir(root));

    QString error;
    const QString topLevel = exportScenePackage(&scene, root, QStringLiteral("cart_pole"),
                                                QStringLiteral("CartPoleEnv"), &error);
    QCOMPARE(topLevel, root + QStringLiteral("/cart_pole.py"));
    QVERIFY(error.isEmpty());
    // Exactly the three files, with nothing extra left in the package.
    QCOMPARE(filesUnder(root),
             QStringList({"assets/cart_pole.json", "base/cart_pole.py", "cart_pole.py"}));
    QCOMPARE(readFile(root + QStringLiteral("/assets/cart_pole.json")), describeScene(&scene).json);

    // Both checkers, then a few steps and a frame; nothing may reach standard output.
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("check_package.py")), parent.path(),
                           "cartpkg", "cart_pole", "CartPoleEnv"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.out.isEmpty(), run.out.constData());
    QVERIFY2(run.err.contains("rgb_array 640 800 3"), run.err.constData());
}

// The creator launchers such as Ray call: the episode length and render mode come from the
// config dict, and an environment that never renders never imports pygame.
void TestExportPackage::makeEnvFromConfig()
{
    Scene scene;
    buildExampleScene(scene);
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("cartpkg"));
    QVERIFY(QDir().mkdir(root));
    QVERIFY(!exportScenePackage(&scene, root, QStringLiteral("cart_pole"),
                                QStringLiteral("CartPoleEnv"))
                 .isEmpty());

    // Only the package and module names are passed; the driver reaches the environment through the
    // module, without the class name.
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("check_make_env.py")), parent.path(),
                           "cartpkg", "cart_pole"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains("episodes 50 50"), run.err.constData());
}

void TestExportPackage::demonstrationStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window closed") << QStringLiteral("quit");
    QTest::newRow("SIGTERM") << QStringLiteral("sigterm");
}

// The environment module run as a program shows the scene until the user closes its window or
// the process is asked to end; either way it closes the window and returns.
void TestExportPackage::demonstrationStops()
{
    QFETCH(QString, how);
    Scene scene;
    buildExampleScene(scene);
    QTemporaryDir root;
    QVERIFY(!exportScenePackage(&scene, root.path(), QStringLiteral("demo"), QStringLiteral("Demo"))
                 .isEmpty());

    // Runs base/demo.py, the environment module itself, not the top-level module. The third
    // argument is the time limit for the run.
    const exportpython::Run run =
        exportpython::run({exportpython::driver(QStringLiteral("run_demo.py")), how,
                           root.filePath(QStringLiteral("base/demo.py"))},
                          60000);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // Only the tail of stdout is checked, so anything printed after the closing message fails the
    // row.
    QVERIFY2(run.out.endsWith("3 closed\n"), run.out.constData());
}

void TestExportPackage::rewriteExport()
{
    QTemporaryDir root;
    Scene first;
    // The first export holds the arm as well, so its files are longer than the second's.
    buildArm(first);
    buildExampleScene(first);
    QVERIFY(!exportScenePackage(&first, root.path(), QStringLiteral("env"), QStringLiteral("Env"))
                 .isEmpty());

    Scene second;
    buildExampleScene(second);
    // The changed gravity marks the second scene, so the texts compared below can only match the
    // second export.
    second.proxy()->setGravityY(-3.5f);
    QVERIFY(!exportScenePackage(&second, root.path(), QStringLiteral("env"), QStringLiteral("Env"))
                 .isEmpty());

    // The shorter second export replaces the files entirely; the folders are reused.
    const PackageTexts texts =
        buildExportModules(&second, QStringLiteral("env"), QStringLiteral("Env"));
    QCOMPARE(readFile(root.filePath(QStringLiteral("assets/env.json"))), texts.json);
    QCOMPARE(readFile(root.filePath(QStringLiteral("base/env.py"))), texts.environmentModule);
    QCOMPARE(readFile(root.filePath(QStringLiteral("env.py"))), texts.topLevelModule);
    QVERIFY(texts.json.contains(QLatin1String("\"gravity\": [0, -3.5]")));
    // No file from the first export survives beside the second's.
    QCOMPARE(filesUnder(root.path()), QStringList({"assets/env.json", "base/env.py", "env.py"}));
}

void TestExportPackage::folderFailure()
{
    QTemporaryDir root;
    Scene scene;
    buildExampleScene(scene);
    // A dangling link named "assets" is an entry that is no folder and cannot become one.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("nowhere")),
                        root.filePath(QStringLiteral("assets"))));
    QString error;
    // Failure is signalled by an empty returned path, with the reason in error.
    QVERIFY(exportScenePackage(&scene, root.path(), QStringLiteral("env"), QStringLiteral("Env"),
                               &error)
                .isEmpty());
    QCOMPARE(error, QStringLiteral("Could not create 'assets' directory."));
    // Nothing is written once a folder cannot be made.
    QVERIFY(filesUnder(root.path()).isEmpty());

    // A root that does not exist is not created. The equality check also shows that error is
    // replaced by the second call, not appended to.
    QVERIFY(exportScenePackage(&scene, root.filePath(QStringLiteral("missing")),
                               QStringLiteral("env"), QStringLiteral("Env"), &error)
                .isEmpty());
    QCOMPARE(error, QStringLiteral("Could not create 'base' directory."));
}

void TestExportPackage::fileFailureIsReported()
{
    QTemporaryDir root;
    Scene scene;
    buildExampleScene(scene);
    QVERIFY(!exportScenePackage(&scene, root.path(), QStringLiteral("env"), QStringLiteral("Env"))
                 .isEmpty());
    // Kept from a successful export, to show later that a failed run leaves this file whole.
    const QString json = readFile(root.filePath(QStringLiteral("assets/env.json")));

    // A folder where the environment module should go cannot be replaced by a file: the
    // export says so instead of reporting success, and the files it did write are whole.
    QVERIFY(QFile::remove(root.filePath(QStringLiteral("base/env.py"))));
    // A directory now sits at the path of the environment module.
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("base/env.py")));
    QString error;
    QVERIFY(exportScenePackage(&scene, root.path(), QStringLiteral("env"), QStringLiteral("Env"),
                               &error)
                .isEmpty());
    // Only the prefix and the file name are fixed; qPrintable shows the actual message if the
    // check fails.
    QVERIFY2(error.startsWith(QLatin1String("Could not write "))
                 && error.contains(QLatin1String("env.py")),
             qPrintable(error));
    QCOMPARE(readFile(root.filePath(QStringLiteral("assets/env.json"))), json);
}

// Expected rules: separators split the name into words, each word is capitalised, and Env is
// appended ("cart_pole" gives CartPoleEnv). Leading digits are dropped ("3d_arm" gives DArmEnv),
// and an empty or all-digit name yields an empty class name. A trailing env word is not doubled:
// "__my__env_" gives MyEnv, not MyEnvEnv.
void TestExportPackage::classNameFromFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("className");

    QTest::newRow("underscores") << "cart_pole"
                                 << "CartPoleEnv";
    QTest::newRow("space") << "cart pole"
                           << "CartPoleEnv";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("hyphen") << "cart-pole"
                            << "CartPoleEnv";
    QTest::newRow("leading digit") << "3d_arm"
                                   << "DArmEnv";
    QTest::newRow("digits only") << "123"
                                 << "";
    QTest::newRow("ends in env") << "__my__env_"
                                 << "MyEnv";
}

void TestExportPackage::classNameFromFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, className);
    // The class name passed in is not derived from the file name; editing the file name field must
    // replace it. The dialog never needs to be shown for this.
    ExportDialog dialog(nullptr, QString(), QStringLiteral("untitled"), QStringLiteral("Untitled"));
    edit(&dialog, "fileNameEdit")->setText(fileName);
    QCOMPARE(dialog.className(), className);
}

// "<tmp>" stands for a temporary folder made when the row runs, because data rows are built before
// that folder exists.
void TestExportPackage::refusedInput_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("warning");

    const QString noRoot = QStringLiteral("Root directory does not exist.");
    // The file name must be a Python identifier that is not a keyword, since it becomes the module
    // name ("class" is refused).
    const QString notModule =
        QStringLiteral("Env name must be a Python name: a letter or an underscore, "
                       "then letters, digits and underscores.");
    QTest::newRow("empty root") << ""
                                << "env"
                                << "Env" << noRoot;
    QTest::newRow("relative root") << "out"
                                   << "env"
                                   << "Env" << noRoot;
    QTest::newRow("missing root") << "<tmp>/missing"
                                  << "env"
                                  << "Env" << noRoot;
    QTest::newRow("empty file name") << "<tmp>"
                                     << ""
                                     << "Env" << QStringLiteral("Env name cannot be empty.");
    QTest::newRow("hyphen") << "<tmp>"
                            << "cart-pole"
                            << "CartPole" << notModule;
    QTest::newRow("leading digit") << "<tmp>"
                                   << "3d"
                                   << "D" << notModule;
    QTest::newRow("keyword") << "<tmp>"
                             << "class"
                             << "Class" << notModule;
    QTest::newRow("empty class name") << "<tmp>"
                                      << "env"
                                      << "" << QStringLiteral("Class name cannot be empty.");
    // The class is named as typed, so it must not be what the package's own code stands on.
    const QString taken = QStringLiteral(
        "Class name must be a Python name that the package does not use itself: not a keyword, "
        "nor one of TimeLimit, make_env, dict, isinstance, bool, int, ValueError.");
    QTest::newRow("keyword class") << "<tmp>"
                                   << "env"
                                   << "None" << taken;
    QTest::newRow("class of the package's own") << "<tmp>"
                                                << "env"
                                                << "TimeLimit" << taken;
    // A valid row, to show that the checks pass good input.
    QTest::newRow("accepted") << "<tmp>"
                              << "cart_pole"
                              << "CartPole" << QString();
}

void TestExportPackage::refusedInput()
{
    QFETCH(QString, root);
    QFETCH(QString, fileName);
    QFETCH(QString, className);
    QFETCH(QString, warning);

    // "out" exists relative to the working directory, and is still refused.
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("out")));
    const QString previous = QDir::currentPath();
    // Switching the working directory makes the relative "out" resolvable; its refusal shows that
    // a root must be absolute, not only existing.
    QDir::setCurrent(tmp.path());
    root.replace(QLatin1String("<tmp>"), tmp.path());

    // Shown non-modally so that isVisible can be checked afterwards.
    ExportDialog dialog(nullptr, root, fileName, className);
    dialog.show();
    // The dialog under test is not run as a modal, so the handler is idle; only warning boxes from
    // OK reach answerModals. When there is no warning, click returns at once and the timer never
    // fires.
    const QStringList warnings =
        answerModals([](ExportDialog *) {}, [&] { click(&dialog, QStringLiteral("OK")); });
    // Restored before any check, because a failing QCOMPARE returns early and would leave the
    // working directory changed.
    QDir::setCurrent(previous);

    if (warning.isEmpty()) {
        QVERIFY(warnings.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(warnings, QStringList{warning});
        QVERIFY(dialog.isVisible());
        // A refused OK leaves the dialog open with its initial Rejected result.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
}

void TestExportPackage::interactiveExport()
{
    Scene scene;
    buildExampleScene(scene);
    QTemporaryDir root;
    // The fields are the root folder, the file name and the class name, read and updated in place
    // by exportSceneInteractive.
    ExportSettings settings{root.path(), QStringLiteral("untitled"), QStringLiteral("Untitled")};

    // Cancelled: nothing written, nothing stored.
    answerModals(
        [](ExportDialog *dialog) {
            edit(dialog, "fileNameEdit")->setText(QStringLiteral("other"));
            click(dialog, QStringLiteral("Cancel"));
        },
        [&] { QVERIFY(exportSceneInteractive(&scene, nullptr, settings, QString()).isEmpty()); });
    // The file name edited before cancelling is not stored.
    QCOMPARE(settings.name, QStringLiteral("untitled"));
    QVERIFY(filesUnder(root.path()).isEmpty());

    // Typed file name: the class name follows every keystroke.
    QString path;
    answerModals(
        [](ExportDialog *dialog) {
            QLineEdit *fileName = edit(dialog, "fileNameEdit");
            fileName->clear();
            // keyClicks types one character at a time, so the class name is re-derived after each
            // keystroke; only the final MyCartEnv is checked.
            QTest::keyClicks(fileName, QStringLiteral("my_cart"));
            click(dialog, QStringLiteral("OK"));
        },
        [&] { path = exportSceneInteractive(&scene, nullptr, settings, QString()); });
    // The result is the top-level module's path inside the chosen root.
    QCOMPARE(path, root.filePath(QStringLiteral("my_cart.py")));
    QCOMPARE(settings.name, QStringLiteral("my_cart"));
    QCOMPARE(settings.className, QStringLiteral("MyCartEnv"));
    QVERIFY(readFile(path).contains(QLatin1String("class MyCartEnv(MyCartFlatEnv):")));

    // Accepted settings are kept even when the export then fails.
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("sub")));
    // A dangling link at sub/base keeps the export from creating its base folder.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("nowhere")),
                        root.filePath(QStringLiteral("sub/base"))));
    const QStringList warnings = answerModals(
        [&](ExportDialog *dialog) {
            edit(dialog, "rootDirEdit")->setText(root.filePath(QStringLiteral("sub")));
            click(dialog, QStringLiteral("OK"));
        },
        [&] { QVERIFY(exportSceneInteractive(&scene, nullptr, settings, QString()).isEmpty()); });
    // The only box is the failure warning; no confirmation follows a failed export.
    QCOMPARE(warnings, QStringList{QStringLiteral("Could not create 'base' directory.")});
    QCOMPARE(settings.dir, root.filePath(QStringLiteral("sub")));
}

void TestExportPackage::classNamedAsTyped()
{
    Scene scene;
    buildExampleScene(scene);
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("cartpkg"));
    QVERIFY(QDir().mkdir(root));
    ExportSettings settings{root, QStringLiteral("cart_pole"), QStringLiteral("CartPoleEnv")};

    QString path;
    const QStringList boxes = answerModals(
        [](ExportDialog *dialog) {
            QLineEdit *className = edit(dialog, "classNameEdit");
            className->clear();
            // The class name is typed without the Env suffix, and the test expects it kept exactly
            // as typed.
            QTest::keyClicks(className, QStringLiteral("CartPole"));
            click(dialog, QStringLiteral("OK"));
        },
        [&] { path = exportSceneInteractive(&scene, nullptr, settings, QString()); });
    QCOMPARE(path, root + QStringLiteral("/cart_pole.py"));
    QCOMPARE(settings.className, QStringLiteral("CartPole"));
    // On success exactly one box appears: the confirmation built from the accepted settings.
    QCOMPARE(boxes, QStringList{exportConfirmation(root, settings.name, settings.className)});

    // The confirmation's own command, run where it says, finds the class under the typed name.
    const QString code = boxes.first().section(u'"', 1, 1);
    QCOMPARE(code, QStringLiteral("from cartpkg.cart_pole import CartPole; "
                                  "print(CartPole().reset())"));
    const exportpython::Run run =
        exportpython::run({QStringLiteral("-c"), code}, 120000, parent.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.out.startsWith("(array("), run.out.constData());
}

void TestExportPackage::confirmationText_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("text");

    // The trailing slash is dropped from the shown root, and the cd command goes to the folder
    // above the package.
    QTest::newRow("package folder")
        << "/data/envs/cartpkg/"
        << "Exported CartPole into /data/envs/cartpkg: cart_pole.py with base/ and assets/ beside "
           "it.\n\nTry it from the folder above:\ncd /data/envs && python -c \"from "
           "cartpkg.cart_pole import CartPole; print(CartPole().reset())\"";
    // A path with a quote is wrapped in single quotes, and each ' is written as '\'' so that a
    // shell reads it back unchanged.
    QTest::newRow("folder above with a space and a quote")
        << "/data/Bob's envs/cartpkg"
        << "Exported CartPole into /data/Bob's envs/cartpkg: cart_pole.py with base/ and assets/ "
           "beside it.\n\nTry it from the folder above:\ncd '/data/Bob'\\''s envs' && python -c "
           "\"from cartpkg.cart_pole import CartPole; print(CartPole().reset())\"";
    // When the package folder's name is not a Python identifier, no command is offered; an
    // explanation is given instead.
    QTest::newRow("folder that is no Python name")
        << "/data/cart-pkg"
        << "Exported CartPole into /data/cart-pkg: cart_pole.py with base/ and assets/ beside "
           "it.\n\nPython imports the package by its folder's name, and \"cart-pkg\" is not a "
           "Python name: rename the folder, or export into one named like a Python module, to "
           "import it.";
}

void TestExportPackage::confirmationText()
{
    QFETCH(QString, root);
    QFETCH(QString, text);
    QCOMPARE(exportConfirmation(root, QStringLiteral("cart_pole"), QStringLiteral("CartPole")),
             text);
}

void TestExportPackage::menuDefaults_data()
{
    QTest::addColumn<bool>("workspace");
    QTest::addColumn<QString>("sceneFile"); // in the scenes folder; empty: never saved
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");

    // With a workspace the default root is the workspace; without one, it is the folder holding
    // the scene file.
    QTest::newRow("workspace open") << true << "cartpole.envscn"
                                    << "<ws>"
                                    << "cartpole"
                                    << "CartpoleEnv";
    QTest::newRow("no workspace") << false << "cartpole.envscn"
                                  << "<scenes>"
                                  << "cartpole"
                                  << "CartpoleEnv";
    // Characters that are not allowed in identifiers become underscores in the module name, while
    // the class name drops them and capitalises the words.
    QTest::newRow("spaces and signs") << true << "My Arm-2.envscn"
                                      << "<ws>"
                                      << "My_Arm_2"
                                      << "MyArm2Env";
    // A leading digit gets an "env_" prefix in the module name and is kept in the class name,
    // unlike the dialog's rule, which drops leading digits.
    QTest::newRow("leading digit") << true << "2d arm.envscn"
                                   << "<ws>"
                                   << "env_2d_arm"
                                   << "Env2dArmEnv";
    // A keyword gets a trailing underscore in the module name.
    QTest::newRow("keyword") << true << "class.envscn"
                             << "<ws>"
                             << "class_"
                             << "ClassEnv";
    // A scene that was never saved falls back to env and Env.
    QTest::newRow("never saved") << true << ""
                                 << "<ws>"
                                 << "env"
                                 << "Env";
}

namespace {

// The texts the export dialog offers when the menu's export opens it; the dialog is cancelled.
QStringList offeredSettings(SceneManager &scenes)
{
    QStringList offered;
    answerModals(
        [&](ExportDialog *dialog) {
            // Read in the order root, file name, class name, to match the expected lists.
            offered = {edit(dialog, "rootDirEdit")->text(), edit(dialog, "fileNameEdit")->text(),
                       edit(dialog, "classNameEdit")->text()};
            click(dialog, QStringLiteral("Cancel"));
        },
        [&] { scenes.exportScene(); });
    return offered;
}

} // namespace

void TestExportPackage::menuDefaults()
{
    QFETCH(bool, workspace);
    QFETCH(QString, sceneFile);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, className);

    QTemporaryDir tmp;
    const QString ws = tmp.filePath(QStringLiteral("ws"));
    const QString scenesDir = tmp.filePath(QStringLiteral("scenes"));
    QVERIFY(QDir().mkdir(ws) && QDir().mkdir(scenesDir));
    // The placeholders are replaced by the real temporary folders; a row names at most one of
    // them.
    dir.replace(QLatin1String("<ws>"), ws).replace(QLatin1String("<scenes>"), scenesDir);

    QWidget window;
    SceneManager scenes(&window);
    WorkspaceFolder folder;
    if (workspace)
        folder.setPath(ws);
    scenes.setFolder(&folder);
    // Owned by window, which deletes it.
    auto *view = new View(&window);
    // Only a saved scene gets a file path inside the scenes folder.
    if (!sceneFile.isEmpty())
        view->filePath = QDir(scenesDir).filePath(sceneFile);
    scenes.setCurrentView(view);
    QCOMPARE(offeredSettings(scenes), QStringList({dir, name, className}));
}

void TestExportPackage::menuRemembersTheScene()
{
    QTemporaryDir tmp;
    QWidget window;
    SceneManager scenes(&window);
    WorkspaceFolder folder;
    folder.setPath(tmp.path());
    scenes.setFolder(&folder);
    auto *first = new View(&window);
    first->filePath = tmp.filePath(QStringLiteral("first.envscn"));
    // Only the first view gets scene content; the second is offered settings but never exported.
    buildExampleScene(*first->sceneDocument());
    auto *second = new View(&window);
    second->filePath = tmp.filePath(QStringLiteral("second.envscn"));

    // Exported once under other names into another folder...
    const QString out = tmp.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    scenes.setCurrentView(first);
    const QStringList boxes = answerModals(
        [&](ExportDialog *dialog) {
            edit(dialog, "rootDirEdit")->setText(out);
            edit(dialog, "fileNameEdit")->setText(QStringLiteral("cart"));
            edit(dialog, "classNameEdit")->setText(QStringLiteral("Cart"));
            click(dialog, QStringLiteral("OK"));
        },
        [&] { scenes.exportScene(); });
    // The single box is the confirmation, so the export succeeded.
    QCOMPARE(boxes.size(), 1);
    QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("cart.py"))));

    // ...the same scene is offered them again, and another scene its own.
    QCOMPARE(offeredSettings(scenes), QStringList({out, "cart", "Cart"}));
    scenes.setCurrentView(second);
    // The second scene gets the defaults for its own file name, so the remembered settings belong
    // to the first scene only.
    QCOMPARE(offeredSettings(scenes), QStringList({tmp.path(), "second", "SecondEnv"}));
}

// With the widgets module linked, QTEST_MAIN makes a QApplication, which the dialogs and
// activeModalWidget need.
QTEST_MAIN(TestExportPackage)
#include "tst_exportpackage.moc"
