/*
 * Centres a window on a work area: 800x600 on one of 1920x1040 at the origin lands at x 560, y
 * 220.
 */
#include "controller/windowplacement.h"

namespace kavnir {

QRect centredOnPointerDisplay(QSize size, const QList<DisplayArea> &displays, QPoint pointer)
{
    // constFirst() needs a non-empty list, so without displays the window goes to the origin.
    if (displays.isEmpty())
        return QRect(QPoint(0, 0), size);
    QRect workArea = displays.constFirst().workArea;
    for (const DisplayArea &display : displays) {
        if (display.geometry.contains(pointer)) {
            workArea = display.workArea;
            break;
        }
    }
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(workArea.center());
    return placed;
}

} // namespace kavnir
