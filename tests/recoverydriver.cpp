// A Qorv window driven as a user would, for the test of recovery after a kill: it opens a scene
// and a script, edits both, waits until both recovery copies are on disk, writes the bytes the
// copies hold beside them for the test to compare, prints "ready" and waits to be killed.
// Usage: recoverydriver SCENE SCRIPT OUTDIR (the recovery root is the user's cache, so the test
// gives it a HOME and XDG_CACHE_HOME of its own).

#include "app/mainwindow.h"
#include "editor/view.h"
#include "scene/itemtypes.h"
#include "scene/scene.h"
#include "scripteditor/scripteditor.h"
#include "tests/answeringprompts.h"
#include "workspace/autosaver.h"
#include "workspace/documentrecovery.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: recoverydriver SCENE SCRIPT OUTDIR\n");
        return 2;
    }
    MainWindow window;
    AnsweringPrompts prompts;
    window.setPrompts(&prompts);
    window.guardDocuments();
    auto *scenes = window.findChild<SceneManager *>();
    auto *scripts = window.findChild<ScriptManager *>();
    scenes->openWorkspaceFromPath(args.at(1));
    auto *view = dynamic_cast<View *>(scenes->findDocument(args.at(1)));
    scripts->openWorkspaceFromPath(args.at(2));
    auto *editor = dynamic_cast<ScriptEditor *>(scripts->findDocument(args.at(2)));
    if (!view || !editor || !window.documentRecovery()->autosaver()) {
        std::fprintf(stderr, "recoverydriver: the documents did not open\n");
        return 1;
    }

    view->sceneDocument()->createBody(nullptr, QRectF(0, 0, 80, 40), ItemType::RectShape);
    view->sceneDocument()->createBody(nullptr, QRectF(120, 0, 40, 80), ItemType::CircleShape);
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("# edited before the crash"));

    QSet<QString> written;
    QObject::connect(
        window.documentRecovery()->autosaver(), &Autosaver::copyWritten, &app,
        [&](const QString &filePath) {
            written.insert(filePath);
            if (written.size() < 2)
                return;
            QByteArray sceneBytes;
            QByteArray scriptBytes;
            const QDir out(args.at(3));
            if (!scenes->documentBytes(view, &sceneBytes)
                || !scripts->documentBytes(editor, &scriptBytes)
                || !writeFile(out.filePath(QStringLiteral("scene.bytes")), sceneBytes)
                || !writeFile(out.filePath(QStringLiteral("script.bytes")), scriptBytes)) {
                std::fprintf(stderr, "recoverydriver: could not write the bytes\n");
                app.exit(1);
                return;
            }
            std::printf("ready\n");
            std::fflush(stdout);
        });
    return app.exec();
}
