#pragma once

#include <QString>

// How a training run ended, whichever door started it.
enum class RunOutcome
{
    // Still running, or not started.
    None,
    // The program returned: it trained for its budget.
    Finished,
    // Ended from outside: by the editor, or by a signal to the command.
    Stopped,
    // The program exited with an error code.
    Failed,
    // The program died of a signal of its own.
    Crashed,
};

// "Training finished", "Training stopped", "Training stopped: exit code N", "Training stopped:
// crashed"; empty for None.
QString outcomeText(RunOutcome outcome, int exitCode = 0);
