/*
 * Maps each ending to its status text; the exit code is used only for Failed, and None, like any
 * unlisted value, gives an empty string.
 */
#include "training/runoutcome.h"

QString outcomeText(RunOutcome outcome, int exitCode)
{
    switch (outcome) {
    case RunOutcome::None:
        break;
    case RunOutcome::Finished:
        return QStringLiteral("Training finished");
    case RunOutcome::Stopped:
        return QStringLiteral("Training stopped");
    case RunOutcome::Failed:
        return QStringLiteral("Training stopped: exit code %1").arg(exitCode);
    case RunOutcome::Crashed:
        return QStringLiteral("Training stopped: crashed");
    }
    return QString();
}
