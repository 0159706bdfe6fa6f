/*
 * Keeps at most one range per quantity, in a map ordered by quantity number, and serialises it as
 * a count followed by entries. Every range that enters, including each one read from a stream,
 * goes through `set`, which accepts only valid ranges. `read` clears the map first and stops at
 * the first bad entry.
 */
#include "scene/randomranges.h"

#include <QDataStream>

#include <cmath>

bool RandomRange::isValid() const
{
    // NaN fails `isfinite`. Equal bounds are allowed, so min = max = 2 always draws 2.
    return std::isfinite(min) && std::isfinite(max) && min <= max;
}

std::optional<RandomRange> RandomRanges::range(RandomQuantity quantity) const
{
    const auto it = m_ranges.constFind(quantity);
    if (it == m_ranges.cend())
        return std::nullopt;
    return *it;
}

bool RandomRanges::set(RandomQuantity quantity, const RandomRange &range)
{
    if (!range.isValid())
        return false;
    // A second `set` for the same quantity replaces the earlier range.
    m_ranges.insert(quantity, range);
    return true;
}

void RandomRanges::remove(RandomQuantity quantity)
{
    m_ranges.remove(quantity);
}

void RandomRanges::writeEntry(QDataStream &stream, RandomQuantity quantity,
                              const RandomRange &range)
{
    stream << quint8(quantity) << range.min << range.max << range.observe;
}

bool RandomRanges::readEntry(QDataStream &stream, int itemType)
{
    quint8 number = 0;
    RandomRange range;
    stream >> number >> range.min >> range.max >> range.observe;
    if (stream.status() != QDataStream::Ok || !randomquantity::isKnown(number))
        return false;
    const auto quantity = RandomQuantity(number);
    // A quantity that appears twice in one stream is refused rather than overwritten.
    if (!randomquantity::appliesTo(quantity, itemType) || m_ranges.contains(quantity))
        return false;
    return set(quantity, range);
}

void RandomRanges::write(QDataStream &stream) const
{
    stream << quint32(m_ranges.size());
    // Map iteration is in ascending quantity number, the drawing order.
    for (auto it = m_ranges.cbegin(); it != m_ranges.cend(); ++it)
        writeEntry(stream, it.key(), it.value());
}

bool RandomRanges::read(QDataStream &stream, int itemType)
{
    // Because the map is cleared first, a failed read leaves only the entries read before the bad
    // one.
    m_ranges.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        if (!readEntry(stream, itemType))
            return false;
    }
    return true;
}
