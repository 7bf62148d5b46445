#pragma once

#include <QColor>
#include <Qt>

namespace kavnir {

// The hovered and pressed flags that the launcher's own buttons keep.
struct PointerFlags
{
    bool hovered = false;
    bool pressed = false;

    friend bool operator==(const PointerFlags &, const PointerFlags &) = default;
};

enum class PointerEvent
{
    entered,
    exited,
    pressStarted,
    pressEnded,
    pressCanceled
};

// How a button family reacts to the pointer.
enum class HoverModel
{
    // Large fill buttons: hover only with an action; leaving clears both flags.
    hoverFill,
    // Notice buttons: hover follows the pointer, press follows the highlight.
    noticeAction,
    // Sidebar tabs: a hover flag only.
    hoverOnly,
};

PointerFlags applyPointerEvent(PointerFlags flags, PointerEvent event, bool hasAction,
                               HoverModel model);

// A button that must never look hovered or pressed while disabled drops both flags as
// soon as it loses its action.
PointerFlags dropFlagsWithoutAction(PointerFlags flags, bool hasAction);

QColor hoverFillColor(PointerFlags flags, const QColor &idle, const QColor &hover,
                      const QColor &pressed);
QColor noticeActionFillColor(PointerFlags flags, bool hasAction, const QColor &base,
                             const QColor &hover);
QColor noticeActionBorderColor(bool hasAction, const QColor &border);
double noticeActionContentOpacity(bool hasAction);

Qt::CursorShape hoverFillCursor(bool hasAction);
Qt::CursorShape noticeActionCursor(bool hasAction);

} // namespace kavnir
