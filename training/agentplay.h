#pragma once

#include <QString>

class QObject;
class QWidget;
class Scene;
class Trainer;
struct PlayRequest;

// The doors that play an agent in the replay window: "Watch" beside a training run, "Play Model" of
// a saved run, and File > Play Agent... on the scene shown. Each asks with the play dialog, then
// plays in a child of its own whose first records open its window; a model refused before playing
// (its spaces do not fit the scene) is said in a message.
class AgentPlay final
{
public:
    // The newest model a run has written: its final model or the newest checkpoint, by time; empty
    // when there is none yet.
    static QString latestModel(const QString &runFolder, const QString &finalModel);
    // The scene file a saved run trained on: named sceneName, beside the run file or one folder up
    // (a run in the workspace's runs/ folder); empty when not found.
    static QString sceneOf(const QString &runPath, const QString &sceneName);

    // "Watch" or "Play Model" of a run's window.
    static void offer(QWidget *parent, Trainer *run);
    // File > Play Agent...: a model chosen in the dialog, on the scene (exported as it stands).
    static void askAndPlay(QWidget *parent, Scene *scene, const QString &scenePath,
                           const QString &python, const QString &modelFolder, QObject *runParent);

private:
    // Plays the request on the scene file, read and exported anew.
    static void playSceneFile(QWidget *parent, const QString &scenePath, PlayRequest request,
                              QObject *runParent);
};
