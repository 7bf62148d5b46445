/*
 * Runs a button's pointer events through the shared hover rules and keeps the resulting flags.
 * Each pointer method hands one event to apply, which computes new flags from the current ones,
 * the action and the model, and setFlags stores them and signals a change.
 */
#include "ui/buttonpointerstate.h"

namespace kavnir {

namespace {

HoverModel toHoverModel(ButtonPointerState::Model model)
{
    switch (model) {
    case ButtonPointerState::Model::HoverFill:
        return HoverModel::hoverFill;
    case ButtonPointerState::Model::NoticeAction:
        return HoverModel::noticeAction;
    case ButtonPointerState::Model::HoverOnly:
        return HoverModel::hoverOnly;
    }
    return HoverModel::hoverFill;
}

} // namespace

ButtonPointerState::ButtonPointerState(QObject *parent)
    : QObject(parent)
{}

void ButtonPointerState::setHasAction(bool hasAction)
{
    if (m_hasAction == hasAction)
        return;
    m_hasAction = hasAction;
    Q_EMIT hasActionChanged();
    // hasActionChanged has already been emitted, so its direct handlers still see the old flags.
    // Unless dropsFlagsWithoutAction is set, the flags stay as they are until the next pointer
    // event.
    if (m_dropsFlagsWithoutAction)
        setFlags(dropFlagsWithoutAction(m_flags, m_hasAction));
}

void ButtonPointerState::setModel(Model model)
{
    if (m_model == model)
        return;
    // The current flags are not recomputed; the new model counts from the next pointer event.
    m_model = model;
    Q_EMIT modelChanged();
}

void ButtonPointerState::pointerEntered()
{
    apply(PointerEvent::entered);
}

void ButtonPointerState::pointerExited()
{
    apply(PointerEvent::exited);
}

void ButtonPointerState::pressStarted()
{
    apply(PointerEvent::pressStarted);
}

void ButtonPointerState::pressEnded()
{
    apply(PointerEvent::pressEnded);
}

void ButtonPointerState::pressCanceled()
{
    apply(PointerEvent::pressCanceled);
}

void ButtonPointerState::apply(PointerEvent event)
{
    setFlags(applyPointerEvent(m_flags, event, m_hasAction, toHoverModel(m_model)));
}

void ButtonPointerState::setFlags(PointerFlags flags)
{
    // Events that leave both flags unchanged emit nothing, so bindings are not evaluated again
    // needlessly.
    if (flags == m_flags)
        return;
    m_flags = flags;
    Q_EMIT flagsChanged();
}

} // namespace kavnir
