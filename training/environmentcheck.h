#pragma once

#include "core/status.h"
#include "training/envcheckreport.h"
#include "training/tryprogram.h"

#include <QObject>
#include <QString>

#include <memory>

class Exporter;
class PythonRunner;
class QTemporaryDir;
class Scene;
struct SceneMeta;

// Checks a scene's environment in a Python child: exports it as training does, runs the check
// program and reports once through finished(), also when the export or the child fails (then
// the report holds that error). Deleting it ends the child and removes its folder.
class EnvironmentCheck final : public QObject
{
    Q_OBJECT

public:
    // A check that runs longer than this is stopped and reported.
    static constexpr int kDefaultTimeoutMs = 600000;

    explicit EnvironmentCheck(QObject *parent = nullptr);
    ~EnvironmentCheck() override;

    // Mode Check or PreCheck; the scene is read at once.
    void start(Scene *scene, const QString &python, const tryprogram::Settings &settings,
               int timeoutMs = kDefaultTimeoutMs);
    bool isRunning() const;

signals:
    void finished(const EnvCheckReport &report);
    // The export's stages, as a training start reports them.
    void statusChanged(Status status);

private:
    void exported(const QString &module, const SceneMeta &meta);
    void finish(const EnvCheckReport &report);

    Exporter *m_exporter;
    PythonRunner *m_runner;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_python;
    tryprogram::Settings m_settings;
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_reported = false;
    bool m_exporting = false;
};
