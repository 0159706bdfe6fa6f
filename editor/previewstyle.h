#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>

// Look of the items the editing modes draw while the user drags or clicks: the body colours,
// translucent where the preview lies over other bodies.
namespace previewstyle {

inline constexpr int kTranslucent = 150;
inline constexpr int kOpaque = 255;

inline QPen outline(int alpha)
{
    QColor colour(0x6c, 0x6c, 0x6c, alpha);
    return QPen(QBrush(colour), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

inline QBrush bodyFill(int alpha)
{
    return QBrush(QColor(0xb0, 0xb0, 0xb0, alpha));
}

inline QBrush jointFill()
{
    return QBrush(QColor(0xea, 0xea, 0xea, kTranslucent));
}

} // namespace previewstyle
