/*
 * Picks the interpreter to run: a named one only has to be executable and comes with no version;
 * otherwise the first interpreter discovery returns is used, with its version. *choice is reset
 * first, so a failure leaves it empty.
 */
#include "cli/pythonchoice.h"

#include "python/interpreterdiscovery.h"

#include <QFileInfo>

namespace pythonchoice {

bool choose(const QString &named, Choice *choice, QString *error)
{
    *choice = Choice();
    if (!named.isEmpty()) {
        if (!QFileInfo(named).isExecutable()) {
            *error = QStringLiteral("Finding Python: %1 is not an executable file").arg(named);
            return false;
        }
        choice->path = named;
        return true;
    }
    const QList<Interpreter> found = discoverInterpreters(DiscoveryOptions::fromEnvironment());
    if (found.isEmpty()) {
        *error = QStringLiteral("Finding Python: no interpreter found; name one with --python");
        return false;
    }
    choice->path = found.first().path;
    choice->foundVersion = found.first().version;
    return true;
}

} // namespace pythonchoice
