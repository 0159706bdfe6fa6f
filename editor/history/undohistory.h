#pragma once

#include "scene/historyentry.h"

#include <deque>
#include <utility>

// The undo steps of one scene, oldest first, with the position of the last applied step.
// Recording after some undos drops the steps that could have been redone. It also knows which
// position matches the saved file, so that undoing back to it leaves nothing to save.
class UndoHistory final
{
public:
    static constexpr int kMaxEntries = 200;

    void pushCreated(const QList<int> &ids, const QByteArray &data);
    void pushDeleted(const QList<int> &ids, const QByteArray &data);
    void pushChanged(const QList<int> &ids, const QByteArray &before, const QByteArray &after);

    // The step to undo (read its before bytes), or a step of kind None when there is none.
    HistoryEntry takeUndo();
    // The step to redo (read its after bytes), or a step of kind None when there is none.
    HistoryEntry takeRedo();

    bool canUndo() const { return m_index >= 0; }
    bool canRedo() const { return m_index < size() - 1; }

    // The current position is the saved state.
    void setClean() { m_cleanIndex = m_index; }
    bool isClean() const { return m_cleanIndex == m_index; }
    // No position matches the saved file: the document came from elsewhere.
    void dropClean() { m_cleanIndex = kUnreachable; }

    int size() const { return static_cast<int>(m_entries.size()); }
    int index() const { return m_index; }
    const HistoryEntry &entry(int i) const { return m_entries.at(static_cast<std::size_t>(i)); }

private:
    void push(HistoryEntry entry);

    // No position is the saved state any more: its steps were dropped.
    static constexpr int kUnreachable = -2;

    std::deque<HistoryEntry> m_entries;
    int m_index = -1;
    int m_cleanIndex = -1;
};
