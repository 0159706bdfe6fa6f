#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QJsonObject;
class ScriptText;

// One call of the script's vocabulary (reward, collided, terminate, truncate,
// add_observation_space, add_action_space), with its ranges as indexes of the script text.
struct SpecialCall
{
    QString name;
    int line = 0;
    qsizetype start = 0; // the whole call, object of self.reward(...) included
    qsizetype end = 0;
    qsizetype calleeEnd = 0;   // end of the called name: the call's text up to its "("
    qsizetype valueStart = -1; // reward's value argument
    qsizetype valueEnd = -1;
    QString receiver; // the method's own object, usually "self"
    QString label;    // reward's component name
    bool hasLabel = false;
};

// Reads the call analysis program's reply. A reply that does not parse, has the wrong shape or
// names a position outside the script is refused; a reply reporting a script error is refused
// with that error.
class CallReply
{
public:
    bool read(const QByteArray &reply, const ScriptText &script);

    const QList<SpecialCall> &calls() const { return m_calls; }
    const QString &longest() const { return m_longest; }
    const QString &error() const { return m_error; }

    // "line N: message" of an error reply, or false when the reply is no error reply.
    static bool scriptError(const QJsonObject &reply, QString *message);

private:
    bool fail(const QString &message);

    QList<SpecialCall> m_calls;
    QString m_longest;
    QString m_error;
};
