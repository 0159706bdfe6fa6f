#pragma once

#include "training/playprogram.h"

#include <QObject>
#include <QString>

class Exporter;
class QJsonObject;
struct RecordLayout;
class Scene;
struct SceneMeta;
class Trainer;

// What an agent is asked to play, whichever door it comes through.
struct PlayRequest
{
    // The scene's file; empty for a scene never saved.
    QString scenePath;
    QString python;
    playprogram::Settings settings;
    // A run file to save the episodes into; empty: not saved.
    QString recordPath;
};

// Starts a player on a scene: exports the environment as training does, then runs the player
// child as a run of its own (algorithm "play"), whose records replay as a training run's do.
class PlayLauncher final : public QObject
{
    Q_OBJECT

public:
    // The runs are made children of runParent, which ends them when it goes.
    explicit PlayLauncher(QObject *runParent, QObject *parent = nullptr);
    ~PlayLauncher() override;

    // Exports the scene (read at once: it need not outlive the call), then makes the run and
    // starts it. A new launch drops an export still under way.
    void launch(Scene *scene, const PlayRequest &request);

    // The export of the launch under way.
    Exporter *exporter() const { return m_exporter; }

    // Plays on an environment module exported already (a training run's): the run is made and
    // started at once.
    void launchExported(const QString &module, const RecordLayout &layout,
                        const PlayRequest &request);

    // Why a model does not fit a scene, from the player's report of the spaces of both
    // ("MISFIT") and, when known, what changed in the scene since the model was trained.
    static QString misfitText(const QJsonObject &fits, const QString &changes = QString());

    // What changed in the scene of the last launch since its model was trained, by the names
    // its run kept; empty when nothing did or the run kept none.
    QString sceneChanges() const { return m_sceneChanges; }

    // What a played run's file records of how it was played.
    static QJsonObject runSettings(const PlayRequest &request);

signals:
    // The run exists (saved when asked) and starts right after: connect to it here.
    void runCreated(Trainer *run);
    // The export failed, or the run file could not be created; the message names the stage.
    void failed(const QString &message);

private:
    void exported(const QString &module, const SceneMeta &meta);

    QObject *m_runParent;
    Exporter *m_exporter;
    PlayRequest m_request;
    QString m_sceneChanges;
};
