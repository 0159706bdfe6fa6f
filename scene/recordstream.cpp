/*
 * Reads pens, brushes and polygons from a QDataStream and refuses values it would otherwise take
 * unchecked: non-finite numbers, enum values outside their range, and counts larger than the bytes
 * left on the device. Each reader builds its result in locals and assigns its output only on
 * success. Failures come in two kinds. When the stream itself runs short or errs, the reader
 * returns false and leaves its status as is. When a value is read but rejected, the reader calls
 * `fail`, which marks the stream `ReadCorruptData`. Readers nest: `readPen` reads a brush,
 * `readBrush` may read a gradient, and every brush ends with a transform.
 */
#include "scene/recordstream.h"

#include <QBrush>
#include <QDataStream>
#include <QIODevice>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

namespace recordstream {
namespace {

// Serialized sizes, in bytes, of the fixed-size values that follow a count.
constexpr qint64 kDoubleSize = 8;
// One byte for the colour spec plus five 16-bit components.
constexpr qint64 kColorSize = 11;
// A point is two doubles.
constexpr qint64 kPointSize = 2 * kDoubleSize;

bool ok(const QDataStream &stream)
{
    return stream.status() == QDataStream::Ok;
}

// A count of `count` items of `itemSize` bytes fits into what is left of the stream.
bool fits(const QDataStream &stream, quint32 count, qint64 itemSize)
{
    // The product is taken in qint64, so even the largest quint32 count times 19 bytes cannot
    // overflow. For example, 1000 points need 16000 bytes left.
    return qint64(count) * itemSize <= bytesLeft(stream);
}

bool readTransform(QDataStream &stream, QTransform &transform)
{
    // Nine doubles, read in the order the QTransform constructor takes them.
    double m[9];
    for (double &v : m)
        stream >> v;
    if (!ok(stream))
        return false;
    for (double v : m) {
        if (!isFinite(v))
            return fail(stream);
    }
    transform = QTransform(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
    return true;
}

bool readGradient(QDataStream &stream, QBrush &brush)
{
    qint32 type = 0;
    qint32 spread = 0;
    qint32 coordinateMode = 0;
    qint32 interpolationMode = 0;
    quint32 count = 0;
    stream >> type >> spread >> coordinateMode >> interpolationMode >> count;
    if (!ok(stream))
        return false;
    // Each stop is a double and a colour, 19 bytes. This is checked before reserving, so a huge
    // count cannot force a large allocation.
    if (!fits(stream, count, kDoubleSize + kColorSize))
        return fail(stream);
    QGradientStops stops;
    stops.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        double position = 0.0;
        QColor stopColor;
        stream >> position >> stopColor;
        if (!ok(stream))
            return false;
        if (!isFinite(position))
            return fail(stream);
        stops.append({position, stopColor});
    }

    // The fields that depend on the gradient type come after the stops. Any type other than
    // linear, radial or conical is refused.
    QGradient gradient;
    if (type == QGradient::LinearGradient) {
        QPointF start, finalStop;
        stream >> start >> finalStop;
        if (!ok(stream))
            return false;
        if (!isFinite(start) || !isFinite(finalStop))
            return fail(stream);
        gradient = QLinearGradient(start, finalStop);
    } else if (type == QGradient::RadialGradient) {
        QPointF centre, focal;
        double radius = 0.0;
        double focalRadius = 0.0;
        stream >> centre >> focal >> radius >> focalRadius;
        if (!ok(stream))
            return false;
        if (!isFinite(centre) || !isFinite(focal) || !isFinite(radius) || !isFinite(focalRadius))
            return fail(stream);
        gradient = QRadialGradient(centre, radius, focal, focalRadius);
    } else if (type == QGradient::ConicalGradient) {
        QPointF centre;
        double angle = 0.0;
        stream >> centre >> angle;
        if (!ok(stream))
            return false;
        if (!isFinite(centre) || !isFinite(angle))
            return fail(stream);
        gradient = QConicalGradient(centre, angle);
    } else {
        return fail(stream);
    }
    // The enums are checked against their first and last values. For example, a spread of 3 is
    // refused because `RepeatSpread` is 2, and a coordinate mode of 4 is refused because
    // `ObjectMode` is 3.
    if (spread < QGradient::PadSpread || spread > QGradient::RepeatSpread
        || coordinateMode < QGradient::LogicalMode || coordinateMode > QGradient::ObjectMode
        || interpolationMode < QGradient::ColorInterpolation
        || interpolationMode > QGradient::ComponentInterpolation)
        return fail(stream);
    gradient.setStops(stops);
    gradient.setSpread(QGradient::Spread(spread));
    gradient.setCoordinateMode(QGradient::CoordinateMode(coordinateMode));
    gradient.setInterpolationMode(QGradient::InterpolationMode(interpolationMode));
    brush = QBrush(gradient);
    return true;
}

} // namespace

qint64 bytesLeft(const QDataStream &stream)
{
    // Without a device, nothing counts as left, so any non-zero count is refused.
    const QIODevice *device = stream.device();
    return device ? device->bytesAvailable() : 0;
}

bool fail(QDataStream &stream)
{
    // The status is set only from Ok, so an earlier status such as ReadPastEnd is kept.
    if (ok(stream))
        stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

bool readBrush(QDataStream &stream, QBrush &brush)
{
    quint8 style = 0;
    QColor color;
    // The colour is read for every style, even a gradient, which does not use it.
    stream >> style >> color;
    if (!ok(stream))
        return false;
    QBrush read;
    switch (style) {
    // A texture brush is always refused.
    case Qt::TexturePattern:
        return fail(stream);
    case Qt::LinearGradientPattern:
    case Qt::RadialGradientPattern:
    case Qt::ConicalGradientPattern:
        if (!readGradient(stream, read))
            return false;
        break;
    default:
        // Plain styles run from `NoBrush` (0) to `DiagCrossPattern` (14). Gradient styles are
        // handled above, and any other value, such as 20, is refused.
        if (style > Qt::DiagCrossPattern)
            return fail(stream);
        read = QBrush(color, Qt::BrushStyle(style));
        break;
    }
    QTransform transform;
    // Every brush, gradient or plain, is followed by its transform.
    if (!readTransform(stream, transform))
        return false;
    read.setTransform(transform);
    brush = read;
    return true;
}

bool readPen(QDataStream &stream, QPen &pen)
{
    quint16 style = 0;
    bool cosmetic = false;
    double width = 0.0;
    stream >> style >> cosmetic >> width;
    if (!ok(stream))
        return false;
    // A width of 0 is allowed; a negative width is refused.
    if (!isFinite(width) || width < 0.0)
        return fail(stream);
    QBrush brush;
    if (!readBrush(stream, brush))
        return false;
    double miterLimit = 2.0;
    quint32 dashCount = 0;
    stream >> miterLimit >> dashCount;
    if (!ok(stream))
        return false;
    // The dash count is checked against the bytes left, at 8 bytes per dash.
    if (!isFinite(miterLimit) || !fits(stream, dashCount, kDoubleSize))
        return fail(stream);
    QList<qreal> dashes;
    dashes.reserve(dashCount);
    for (quint32 i = 0; i < dashCount; ++i) {
        double dash = 0.0;
        stream >> dash;
        if (!ok(stream))
            return false;
        if (!isFinite(dash))
            return fail(stream);
        dashes.append(dash);
    }
    double dashOffset = 0.0;
    bool defaultWidth = false;
    stream >> dashOffset >> defaultWidth;
    if (!ok(stream))
        return false;
    if (!isFinite(dashOffset))
        return fail(stream);

    // One 16-bit word packs the pen style, cap style and join style into separate bit fields,
    // which the masks take apart.
    const int penStyle = style & Qt::MPenStyle;
    const int capStyle = style & Qt::MPenCapStyle;
    const int joinStyle = style & Qt::MPenJoinStyle;
    // Join values are not consecutive, so each known value is listed.
    const bool knownJoin = joinStyle == Qt::MiterJoin || joinStyle == Qt::BevelJoin
                           || joinStyle == Qt::RoundJoin || joinStyle == Qt::SvgMiterJoin;
    // Caps are `FlatCap` 0x00, `SquareCap` 0x10 and `RoundCap` 0x20. The masked value 0x30 is
    // therefore refused, as is any pen style above `CustomDashLine`.
    if (penStyle > Qt::CustomDashLine || capStyle > Qt::RoundCap || !knownJoin)
        return fail(stream);
    QPen read(brush, width, Qt::PenStyle(penStyle), Qt::PenCapStyle(capStyle),
              Qt::PenJoinStyle(joinStyle));
    read.setCosmetic(cosmetic);
    read.setMiterLimit(miterLimit);
    // A custom pattern must be set before the offset; a plain style keeps Qt's own pattern.
    if (penStyle == Qt::CustomDashLine && !dashes.isEmpty() && dashes.size() % 2 == 0)
        read.setDashPattern(dashes);
    read.setDashOffset(dashOffset);
    // `defaultWidth` is read only to keep the stream position; the pen does not use it.
    Q_UNUSED(defaultWidth);
    pen = read;
    return true;
}

bool readPolygon(QDataStream &stream, QPolygonF &polygon)
{
    quint32 count = 0;
    stream >> count;
    if (!ok(stream))
        return false;
    // For example, a count of 3 needs 48 bytes left.
    if (!fits(stream, count, kPointSize))
        return fail(stream);
    QPolygonF read;
    read.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QPointF p;
        stream >> p;
        if (!ok(stream))
            return false;
        // A point with a NaN or infinite coordinate marks the stream corrupt; the points read so
        // far are discarded.
        if (!isFinite(p))
            return fail(stream);
        read.append(p);
    }
    polygon = read;
    return true;
}

} // namespace recordstream
