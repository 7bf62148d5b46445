/*
 * Holds the pointer rules of three button families as pure functions. An event turns the old flags
 * into new ones, and the flags, together with whether the button has an action, then choose fill,
 * border, opacity and cursor. The caller keeps the flags between events.
 */
#include "ui/hoverrules.h"

#include "ui/viewpalette.h"

namespace kavnir {

namespace {

const QColor nearBlack{0x05, 0x06, 0x07};
const QColor black{0x00, 0x00, 0x00};

} // namespace

PointerFlags applyPointerEvent(PointerFlags flags, PointerEvent event, bool hasAction,
                               HoverModel model)
{
    switch (event) {
    case PointerEvent::entered:
        // Only hoverFill needs an action to become hovered; the other two models follow the
        // pointer even on a disabled button.
        if (model != HoverModel::hoverFill || hasAction)
            flags.hovered = true;
        break;
    case PointerEvent::exited:
        flags.hovered = false;
        // Leaving ends a hoverFill press at once, while a noticeAction press lasts until it is
        // released or canceled.
        if (model == HoverModel::hoverFill)
            flags.pressed = false;
        break;
    case PointerEvent::pressStarted:
        // Without an action there is no press highlight to follow.
        if (model != HoverModel::hoverOnly && hasAction)
            flags.pressed = true;
        break;
    case PointerEvent::pressEnded:
    case PointerEvent::pressCanceled:
        // Cleared without asking for the model or the action, so a press cannot stick when the
        // action disappears midway.
        flags.pressed = false;
        break;
    }
    return flags;
}

PointerFlags dropFlagsWithoutAction(PointerFlags flags, bool hasAction)
{
    return hasAction ? flags : PointerFlags{};
}

QColor hoverFillColor(PointerFlags flags, const QColor &idle, const QColor &hover,
                      const QColor &pressed)
{
    // Pressed outranks hovered, since both flags are normally set during a press.
    if (flags.pressed)
        return pressed;
    if (flags.hovered)
        return hover;
    return idle;
}

QColor noticeActionFillColor(PointerFlags flags, bool hasAction, const QColor &base,
                             const QColor &hover)
{
    // Comes before the flags, so leftover hover or press flags cannot light up a button without an
    // action.
    if (!hasAction)
        return palette::mixColor(base, nearBlack, 0.58);
    if (flags.pressed)
        return palette::mixColor(base, black, 0.10);
    if (flags.hovered)
        return hover;
    return base;
}

QColor noticeActionBorderColor(bool hasAction, const QColor &border)
{
    if (hasAction)
        return border;
    QColor faint = border;
    // Scales the border's own alpha rather than replacing it: 1.0 becomes 0.35 and 0.5 becomes
    // 0.175.
    faint.setAlphaF(border.alphaF() * 0.35f);
    return faint;
}

double noticeActionContentOpacity(bool hasAction)
{
    return hasAction ? 1.0 : 0.45;
}

Qt::CursorShape hoverFillCursor(bool hasAction)
{
    return hasAction ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

Qt::CursorShape noticeActionCursor(bool hasAction)
{
    return hasAction ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
}

} // namespace kavnir
