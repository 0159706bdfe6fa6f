#pragma once

#include <QByteArray>
#include <QString>

// Reads the function analysis program's reply: the name of the script's environment class.
// A reply that does not parse, has the wrong shape or reports a script error is refused.
class FunctionReply
{
public:
    bool read(const QByteArray &reply);

    const QString &envName() const { return m_envName; }
    const QString &error() const { return m_error; }

private:
    QString m_envName;
    QString m_error;
};
