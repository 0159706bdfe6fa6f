/*
 * Holds the fixed list of commands as one function-local static built on first use, and a linear
 * lookup by exact name over it.
 */
#include "cli/commandtable.h"

#include "cli/checkcommand.h"
#include "cli/comparecommand.h"
#include "cli/exportcommand.h"
#include "cli/exportpolicycommand.h"
#include "cli/playcommand.h"
#include "cli/rendercommand.h"
#include "cli/traincommand.h"
#include "cli/tunecommand.h"

const QList<Command> &commands()
{
    // Static, so the pointers findCommand returns into it stay valid for the program's life; the
    // order here is the order of the general help.
    static const QList<Command> all = {
        {QStringLiteral("export"), ExportCommand::description(), &ExportCommand::addOptions,
         &ExportCommand::run},
        {QStringLiteral("train"), TrainCommand::description(), &TrainCommand::addOptions,
         &TrainCommand::run},
        {QStringLiteral("tune"), TuneCommand::description(), &TuneCommand::addOptions,
         &TuneCommand::run},
        {QStringLiteral("play"), PlayCommand::description(), &PlayCommand::addOptions,
         &PlayCommand::run},
        {QStringLiteral("render"), RenderCommand::description(), &RenderCommand::addOptions,
         &RenderCommand::run},
        {QStringLiteral("compare"), CompareCommand::description(), &CompareCommand::addOptions,
         &CompareCommand::run},
        {QStringLiteral("check"), CheckCommand::description(), &CheckCommand::addOptions,
         &CheckCommand::run},
        {QStringLiteral("export-policy"), ExportPolicyCommand::description(),
         &ExportPolicyCommand::addOptions, &ExportPolicyCommand::run},
    };
    return all;
}

const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        // Exact, case-sensitive match: 'Export' finds nothing.
        if (command.name == name)
            return &command;
    }
    return nullptr;
}
