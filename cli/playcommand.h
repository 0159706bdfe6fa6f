#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

class CommandSession;
class PlaySummary;
class QCommandLineParser;
class Trainer;

// "qorv play SCENE MODEL [--episodes N] [--stochastic] [--seed S] [--record RUN.envrun]
// [--python PATH]": plays a saved model on the scene without a display, printing each episode's
// return and length and the summary. A model whose spaces do not fit the scene is refused
// before any episode, naming both shapes.
class PlayCommand final : public QObject
{
    Q_OBJECT

public:
    static QString description();
    static void addOptions(QCommandLineParser &parser);
    static int run(const QCommandLineParser &parser);

private:
    explicit PlayCommand(QObject *parent = nullptr);
    void markerRead(const QByteArray &name, const QJsonObject &payload);
    void runEnded();
    // The episodes played, with the return of each reward component from the records.
    PlaySummary summary() const;

    QPointer<Trainer> m_run;
    CommandSession *m_session = nullptr;
    // Each episode's return and length, as the player summed them.
    QList<std::pair<double, qint64>> m_played;
    QString m_misfit;
    // What changed in the scene since the model was trained, by its run's names.
    QString m_sceneChanges;
    QString m_recordPath;
};
