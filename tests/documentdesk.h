#pragma once

// The main window's panels and document managers, wired as the program wires them, over a
// temporary folder, with every question answered from a script; and the file helpers the
// document tests share.

#include "app/documentwiring.h"
#include "core/workspacefolder.h"
#include "editor/view.h"
#include "inspector/inspector.h"
#include "tests/answeringprompts.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

struct DocumentDesk
{
    QTemporaryDir dir;
    QWidget window;
    AnsweringPrompts prompts;
    SceneManager scenes{&window};
    ScriptManager scripts{&window};
    EditorTab tabs{&window};
    Explorer explorer{QStringLiteral("EXPLORER"), &window};
    Inspector inspector{QStringLiteral("PROPERTIES"), &window};
    WorkspaceFolder folder;
    DocumentWiring wiring{&window, &scenes, &scripts, &tabs, &explorer, &inspector, &folder};

    DocumentDesk()
    {
        folder.setPath(dir.path());
        for (WorkspaceManager *manager : {static_cast<WorkspaceManager *>(&scenes),
                                          static_cast<WorkspaceManager *>(&scripts)}) {
            manager->setPrompts(&prompts);
            manager->setFolder(&folder);
        }
        tabs.setPrompts(&prompts);
        explorer.setPrompts(&prompts);
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // A new scene named name in the folder, shown in its tab; null when refused.
    View *newScene(const QString &name)
    {
        prompts.paths.append(name);
        if (!scenes.newWorkspace())
            return nullptr;
        return scenes.currentView();
    }
};

namespace deskfiles {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace deskfiles
