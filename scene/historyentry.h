#pragma once

#include <QByteArray>
#include <QList>

// One undo step: which objects it concerns and the bytes that undo and redo it. Created and
// Deleted steps hold the same bytes on both sides.
struct HistoryEntry
{
    enum Kind : int
    {
        None = 0,
        Created = 1,
        Deleted = 2,
        Changed = 3
    };

    int kind = None;
    QList<int> ids;
    QByteArray before; // for undo
    QByteArray after;  // for redo
};

// Which way a step is replayed.
enum class HistoryDirection
{
    Undo,
    Redo
};
