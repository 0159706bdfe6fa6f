#pragma once

#include "scene/randomquantity.h"

#include <QList>
#include <QMap>

#include <optional>

class QDataStream;

// A quantity's range: drawn uniformly from [min, max] at every reset, and appended to the
// observation, with the range as its bounds, when observed.
struct RandomRange
{
    float min = 0.0f;
    float max = 0.0f;
    bool observe = false;

    bool operator==(const RandomRange &) const = default;
    // Finite bounds, the minimum not above the maximum.
    bool isValid() const;
};

// The randomised quantities of one scene object, each with its range.
class RandomRanges final
{
public:
    bool isEmpty() const { return m_ranges.isEmpty(); }
    qsizetype size() const { return m_ranges.size(); }
    bool operator==(const RandomRanges &) const = default;

    std::optional<RandomRange> range(RandomQuantity quantity) const;
    // The quantities in drawing order (ascending numbers).
    QList<RandomQuantity> quantities() const { return m_ranges.keys(); }
    // An invalid range is refused (false) and nothing changes.
    bool set(RandomQuantity quantity, const RandomRange &range);
    void remove(RandomQuantity quantity);

    // One entry: the quantity's number, min, max and the observe flag.
    static void writeEntry(QDataStream &stream, RandomQuantity quantity, const RandomRange &range);
    // Reads one entry for an object of itemType; false on a quantity the object cannot have, an
    // invalid range or a quantity read twice.
    bool readEntry(QDataStream &stream, int itemType);
    // A count and then the entries: the form the history and the clipboard carry.
    void write(QDataStream &stream) const;
    bool read(QDataStream &stream, int itemType);

private:
    QMap<RandomQuantity, RandomRange> m_ranges;
};
