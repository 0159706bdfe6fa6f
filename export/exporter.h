#pragma once

#include "core/status.h"
#include "export/codegen.h"
#include "export/scenemeta.h"
#include "export/scripttext.h"
#include "python/analysisinterpreter.h"

#include <QObject>
#include <QString>

#include <optional>

class PythonRunner;
class Scene;

// Turns a scene and its attached script into the environment module a training run imports.
// The scene is read at once; the script is analysed by two small Python programs run one after
// the other, so the result arrives later through exported() or failed(). A new export stops the
// one still running, whose results are never reported.
class Exporter final : public QObject
{
    Q_OBJECT

public:
    explicit Exporter(QObject *parent = nullptr);
    ~Exporter() override;

    void exportForTraining(Scene *scene);
    // Drops the export under way: its analysis stops and it reports nothing more.
    void cancel();

    // The interpreter of the script analysis; empty: the program's analysis interpreter.
    void setAnalysisInterpreter(const QString &path) { m_interpreter = path; }
    // The script as the last finished export merged it (the default merge without a script).
    const ScriptMerge &scriptMerge() const { return m_merge; }

    // An analysis running longer than this is stopped and fails.
    void setAnalysisTimeout(int ms) { m_timeoutMs = ms; }

signals:
    void exported(const QString &s, const SceneMeta &sm);
    void statusChanged(Status status);
    void failed(const QString &msg);

private:
    void setStatus(Status status);
    void fail(const QString &message);
    // A failure in the user's script: names the script's file, and its line when known.
    void failInScript(const QString &message);
    bool startAnalysis(const QString &program, const QString &text);
    void analysisFinished(const QByteArray &reply);
    void analysisFailed(const QString &message, int exitCode, bool crashed,
                        const QByteArray &errorTail);
    void callsAnalysed(const QByteArray &reply);
    void functionsAnalysed(const QByteArray &reply);

    PythonRunner *m_runner = nullptr;
    QString m_interpreter;
    int m_timeoutMs = analysisinterpreter::timeoutMs;

    Status m_status = ProcessingScene;
    QString m_code;
    SceneMeta m_meta;
    QStringList m_sceneNames;
    std::optional<ScriptText> m_script;
    QString m_scriptPath;
    ScriptMerge m_merge;
};
