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
    // The saved state lay among the steps to redo, which go now.
    if (m_cleanIndex > m_index)
        m_cleanIndex = kUnreachable;
    m_entries.resize(static_cast<std::size_t>(m_index + 1));
    if (size() == kMaxEntries) {
        m_entries.pop_front();
        // The saved state before the oldest step can no longer be undone back to.
        if (m_cleanIndex != kUnreachable)
            m_cleanIndex = m_cleanIndex > -1 ? m_cleanIndex - 1 : kUnreachable;
    } else {
        ++m_index;
    }
    m_entries.push_back(std::move(entry));
}
