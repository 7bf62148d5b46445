/*
 * Derives what the connect button draws, and separately chooses what a press of it starts.
 * deriveRemoteConnectButtonState settles whether the button is enabled, then its colour family and
 * texts, and last picks the colours, which a disabled button gets blended with the window
 * background. Several input flags may be set at once, so the helpers rank them by the order of
 * their tests; reordering the branches changes what is shown.
 */
#include "ui/remoteconnectbuttonstate.h"

#include "ui/viewpalette.h"

namespace kavnir {

namespace {

using Family = RemoteConnectButtonState::Family;

struct FamilyColours
{
    QColor idle;
    QColor hover;
    QColor pressed;
    QColor border;
    QColor text;
};

FamilyColours coloursOf(Family family)
{
    switch (family) {
    case Family::orange:
        return {QColor(0xFF, 0x9E, 0x35), QColor(0xFF, 0xB4, 0x5F), QColor(0xD9, 0x7F, 0x1C),
                QColor(0xFF, 0xC9, 0x8A), QColor(0x1A, 0x0E, 0x02)};
    case Family::brown:
        return {QColor(0x6B, 0x5A, 0x43), QColor(0x7C, 0x6A, 0x51), QColor(0x56, 0x46, 0x33),
                QColor(0x9C, 0x86, 0x66), QColor(0xF4, 0xEB, 0xDD)};
    // Lime leaves the switch for the return below it, which also gives a value outside the enum a
    // result.
    case Family::lime:
        break;
    }
    return {palette::accent, palette::accentHovered, palette::accentPressed,
            QColor(0xE2, 0xFF, 0x9A), palette::textOnAccent};
}

Family familyOf(const RemoteConnectButtonInputs &inputs)
{
    // Parked outranks verify, so with both set the button is orange.
    if (inputs.parked)
        return Family::orange;
    if (inputs.verify)
        return Family::brown;
    return Family::lime;
}

void setTexts(RemoteConnectButtonState &state, const RemoteConnectButtonInputs &inputs)
{
    // A running check or connect hides every saved-seat caption, because those two describe what
    // is happening now rather than what a press would do.
    if (inputs.checking) {
        state.caption = u"CHECKING SAVED SESSION"_qs;
        state.mainText = u"사용하던 PC\n확인 중…"_qs;
    } else if (inputs.connecting) {
        state.caption = u"CONNECTING"_qs;
        state.mainText = u"접속 준비중…"_qs;
    } else if (inputs.recovering) {
        state.caption = u"RECOVER SAVED SESSION"_qs;
        state.mainText = u"재연결 응답\n안전 복구"_qs;
    } else if (inputs.parked) {
        state.caption = u"SAVED SESSION"_qs;
        state.mainText = u"★ 사용하던\n원격 PC 재연결 ★"_qs;
    } else if (inputs.verify) {
        state.caption = u"VERIFY SAVED SESSION"_qs;
        state.mainText = u"보존 상태\n다시 확인"_qs;
    } else {
        state.caption = u"CONNECT"_qs;
        state.mainText = u"원격 PC\n"_qs;
    }
    if (!inputs.connecting && !inputs.checking && !inputs.parked && !inputs.verify)
        state.secondSpan = u"접속하기"_qs;

    if (inputs.parked)
        state.footer = u"CLICK TO RESUME"_qs;
    else if (inputs.recovering)
        state.footer = u"CLICK TO RECOVER"_qs;
    else if (inputs.verify)
        state.footer = u"CLICK TO VERIFY"_qs;
    else
        state.footer = u"CLICK TO START"_qs;
}

} // namespace

RemoteConnectAction chooseRemoteConnectAction(bool parkedState, bool keptSeatAlive,
                                              bool recoveryNeeded)
{
    // The two other arguments count only with a parked state. A seat known to be alive, or a
    // needed recovery, is resumed directly; otherwise the parked session is checked first.
    if (!parkedState)
        return RemoteConnectAction::runConnectFlow;
    if (keptSeatAlive || recoveryNeeded)
        return RemoteConnectAction::resumeParkedSession;
    return RemoteConnectAction::checkParkedSessionAfterLogin;
}

RemoteConnectButtonState deriveRemoteConnectButtonState(const RemoteConnectButtonInputs &inputs)
{
    RemoteConnectButtonState state;
    // A check or connect in progress disables the button even when an action is set, so a second
    // press cannot start another one.
    state.enabled =
        !inputs.connecting && !inputs.checking && inputs.action != RemoteConnectAction::none;
    state.family = familyOf(inputs);
    // This ignores checking and connecting, so the icon stays while a parked seat is being
    // checked.
    state.savedSeatIcon = inputs.parked || inputs.verify;
    setTexts(state, inputs);

    const FamilyColours colours = coloursOf(state.family);
    if (state.enabled) {
        state.idleFill = colours.idle;
        state.hoverFill = colours.hover;
        state.pressedFill = colours.pressed;
        state.borderColor = colours.border;
        state.textColor = colours.text;
    } else {
        // A button that cannot be pressed keeps its family's hue but sinks into the
        // background, so the state still reads at a glance.
        const QColor sunk = palette::mixColor(colours.idle, palette::windowBackground, 0.55);
        state.idleFill = sunk;
        state.hoverFill = sunk;
        state.pressedFill = sunk;
        state.borderColor = palette::mixColor(colours.border, palette::windowBackground, 0.55);
        // The disabled label starts from the general text colour, not the family's, so it is the
        // same for all three families.
        state.textColor = palette::mixColor(palette::text, palette::windowBackground, 0.35);
    }
    return state;
}

} // namespace kavnir
