#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kavnir {

struct DisplayArea
{
    QRect geometry;
    QRect workArea;
};

// Where a window of `size` goes: centred on the work area of the display holding the
// pointer, or of the primary display (the first one) when no display holds it.
QRect centredOnPointerDisplay(QSize size, const QList<DisplayArea> &displays, QPoint pointer);

} // namespace kavnir
