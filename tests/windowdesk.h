#pragma once

// The program's main window over a temporary folder, with every question answered from a script
// and its document managers at hand.

#include "app/mainwindow.h"
#include "tests/answeringprompts.h"
#include "workspace/editortab.h"
#include "workspace/explorer.h"
#include "workspace/scenemanager.h"
#include "workspace/scriptmanager.h"

#include <QTemporaryDir>

struct WindowDesk
{
    QTemporaryDir dir;
    AnsweringPrompts prompts;
    MainWindow window;
    SceneManager *scenes = window.findChild<SceneManager *>();
    ScriptManager *scripts = window.findChild<ScriptManager *>();
    EditorTab *tabs = window.findChild<EditorTab *>();
    Explorer *explorer = window.findChild<Explorer *>();

    WindowDesk() { window.setPrompts(&prompts); }
};
