#pragma once

#include <QPointF>
#include <QRectF>

#include <cmath>

class QBrush;
class QDataStream;
class QPen;
class QPolygonF;

// Bounded readers for the parts of a record that Qt's own stream operators would trust
// blindly: a list count is checked against the bytes left before anything is allocated, so a
// damaged or hostile file fails cleanly instead of asking for gigabytes. Each returns false,
// with the stream's status set, when the stream ran short or held nonsense.
namespace recordstream {

// Reads what `stream << pen` wrote. Pens with a dash pattern longer than the bytes left, or with
// a non-finite or negative width, are refused.
bool readPen(QDataStream &stream, QPen &pen);
// Reads what `stream << brush` wrote. Texture brushes (never made by the editor) are refused,
// as are gradients whose stop count exceeds the bytes left.
bool readBrush(QDataStream &stream, QBrush &brush);
// Reads what `stream << polygon` wrote, refusing counts larger than the bytes left and
// non-finite points.
bool readPolygon(QDataStream &stream, QPolygonF &polygon);

// Bytes left on the stream's device.
qint64 bytesLeft(const QDataStream &stream);
// Marks the stream as holding nonsense and returns false.
bool fail(QDataStream &stream);

inline bool isFinite(double v)
{
    return std::isfinite(v);
}
inline bool isFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}
inline bool isFinite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
           && std::isfinite(r.height());
}

} // namespace recordstream
