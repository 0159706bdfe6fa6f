#include "editor/history/undohistory.h"

void UndoHistory::pushCreated(const QList<int> &ids, const QByteArray &data)
{
    push({HistoryEntry::Created, ids, data, data});
}

void UndoHistory::pushDeleted(const QList<int> &ids, const QByteArray &data)
{
    push({HistoryEntry::Deleted, ids, data, data});
}

void UndoHistory::pushChanged(const QList<int> &ids, const QByteArray &before,
                              const QByteArray &after)
{
    push({HistoryEntry::Changed, ids, before, after});
}

HistoryEntry UndoHistory::takeUndo()
{
    if (!canUndo())
        return {};
    return m_entries.at(static_cast<std::size_t>(m_index--));
}

HistoryEntry UndoHistory::takeRedo()
{
    if (!canRedo())
        return {};
    return m_entries.at(static_cast<std::size_t>(++m_index));
}

void UndoHistory::push(HistoryEntry entry)
{
    m_entries.resize(static_cast<std::size_t>(m_index + 1));
    if (size() == kMaxEntries)
        m_entries.pop_front();
    else
        ++m_index;
    m_entries.push_back(std::move(entry));
}
