/*
 * Gives QML one object through which it reaches the plain formatting and look functions. Its
 * methods keep no state: each converts its arguments into the types those functions take, calls
 * them and hands the result back. The conversions are where care is needed, because an absent
 * value arrives from QML as an invalid date, a non-positive number or a false flag and becomes an
 * empty optional here, while lists and maps travel as variants.
 */
#include "ui/viewformat.h"

#include "ui/accountcardtexts.h"
#include "ui/amounttext.h"
#include "ui/hoverrules.h"
#include "ui/streamingpreset.h"
#include "ui/viewpalette.h"

#include <QVariantMap>

namespace kavnir {

namespace {

// Shared by both preset lists, so their items have the same two keys; the id is what presetLabel
// takes to find the row again.
QVariantMap presetItem(const StreamingPreset &preset)
{
    return {{u"id"_qs, preset.id}, {u"label"_qs, formatPresetLabel(preset)}};
}

} // namespace

ViewFormat::ViewFormat(QObject *parent)
    : QObject(parent)
{}

QString ViewFormat::presetLabel(int presetId) const
{
    const auto preset = findStreamingPreset(presetId);
    // An id that is not in the table gives an empty string rather than a fallback preset's label.
    return preset ? formatPresetLabel(*preset) : QString();
}

QVariantList ViewFormat::lobbyPresetItems() const
{
    QVariantList items;
    for (const StreamingPreset &preset : lobbyStreamingPresets())
        items.append(presetItem(preset));
    return items;
}

QVariantList ViewFormat::allPresetItems() const
{
    QVariantList items;
    for (const StreamingPreset &preset : streamingPresets())
        items.append(presetItem(preset));
    return items;
}

QString ViewFormat::gameModeLabel(int mode) const
{
    return formatGameModeLabel(mode);
}

QVariantList ViewFormat::gameModeItems(const QVariantList &allowedModes) const
{
    QVariantList items;
    for (const QVariant &mode : allowedModes) {
        // toInt gives 0 for a value that is not a number, so such an entry is kept as mode 0.
        // Order and duplicates are kept as well.
        const int value = mode.toInt();
        items.append(QVariantMap{{u"mode"_qs, value}, {u"label"_qs, formatGameModeLabel(value)}});
    }
    return items;
}

RemainingTimeView ViewFormat::remainingTime(bool clockRunning, qint64 elapsedMicroseconds,
                                            int minutesAtLastStart, int minutesAtLastReset) const
{
    // The braces fill the reading by position. The two minute values are both int, so swapping
    // them would compile and quietly count from the wrong base.
    return computeRemainingTime(
        {clockRunning, elapsedMicroseconds, minutesAtLastStart, minutesAtLastReset});
}

QString ViewFormat::accountElapsedText(const RemainingTimeView &view) const
{
    // The namespace is needed: without it the name would find this method first, which would then
    // call itself without end. The same holds for the other methods here that share a name with
    // the function they call.
    return kavnir::accountElapsedText(view);
}

QString ViewFormat::accountClockNote(const RemainingTimeView &view) const
{
    return kavnir::accountClockNote(view);
}

QString ViewFormat::accountRemainingText(const RemainingTimeView &view) const
{
    return kavnir::accountRemainingText(view);
}

QColor ViewFormat::accountRemainingColor(const RemainingTimeView &view) const
{
    return remainingTimeNeedsAttention(view) ? palette::amber : palette::accent;
}

QString ViewFormat::lobbyTimeLeftText(const RemainingTimeView &view) const
{
    return kavnir::lobbyTimeLeftText(view);
}

QString ViewFormat::accountName(const QString &displayName, const QString &memberId) const
{
    return accountCardName(displayName, memberId);
}

QString ViewFormat::accountGame(const QString &gameName) const
{
    return accountCardGame(gameName);
}

bool ViewFormat::timeCheckEnabled(bool timeCheckInFlight, bool heartbeatInFlight) const
{
    return timeCheckButtonsEnabled(timeCheckInFlight, heartbeatInFlight);
}

QString ViewFormat::billedTime(bool billingStarted, qint64 recognisedSeconds) const
{
    return formatBilledTime(billingStarted, recognisedSeconds);
}

RemoteConnectButtonState ViewFormat::remoteConnectButtonState(bool connecting, bool checking,
                                                              bool recovering, bool parked,
                                                              bool verify, bool hasAction) const
{
    // The QML side only knows whether the lobby wired an action; which one it is does
    // not change the look.
    const RemoteConnectAction action =
        hasAction ? RemoteConnectAction::runConnectFlow : RemoteConnectAction::none;
    return deriveRemoteConnectButtonState(
        {connecting, checking, recovering, parked, verify, action});
}

QColor ViewFormat::hoverFill(bool hovered, bool pressed, const QColor &idle, const QColor &hover,
                             const QColor &pressedFill) const
{
    return hoverFillColor({hovered, pressed}, idle, hover, pressedFill);
}

QColor ViewFormat::noticeActionFill(bool hovered, bool pressed, bool hasAction, const QColor &base,
                                    const QColor &hover) const
{
    return noticeActionFillColor({hovered, pressed}, hasAction, base, hover);
}

QColor ViewFormat::noticeActionBorder(bool hasAction, const QColor &border) const
{
    return noticeActionBorderColor(hasAction, border);
}

double ViewFormat::noticeActionContentOpacity(bool hasAction) const
{
    return kavnir::noticeActionContentOpacity(hasAction);
}

int ViewFormat::hoverFillCursor(bool hasAction) const
{
    return kavnir::hoverFillCursor(hasAction);
}

int ViewFormat::noticeActionCursor(bool hasAction) const
{
    return kavnir::noticeActionCursor(hasAction);
}

QColor ViewFormat::mix(const QColor &from, const QColor &to, double amount) const
{
    return palette::mixColor(from, to, amount);
}

ButtonFamilyLook ViewFormat::buttonFamilyLook(const QString &family, bool hasAction,
                                              bool hovered) const
{
    return deriveButtonFamilyLook(buttonFamilyNamed(family), hasAction, hovered);
}

ExitButtonLook ViewFormat::exitButtonLook(const QString &style, bool enabled, bool hovered,
                                          bool pressed) const
{
    // Red is the fallback: an empty, misspelt or differently cased name gives it too.
    const ExitButtonStyle exitStyle =
        style == u"green" ? ExitButtonStyle::green : ExitButtonStyle::red;
    return deriveExitButtonLook(exitStyle, enabled, hovered, pressed);
}

LedgerCounterTiles ViewFormat::ledgerCounterTiles(int total, int remoteClose, int warnings,
                                                  int errors) const
{
    // All four counts are int and are matched by position, so their order here matters.
    return deriveLedgerCounterTiles({total, remoteClose, warnings, errors});
}

LobbySeatStatus ViewFormat::lobbySeatStatus(bool seatOffered, bool parkedConfirmed,
                                            bool parkedState, const QString &offerCountdown,
                                            const QString &parkedStatusMessage,
                                            const QDateTime &retentionDeadline) const
{
    // Just the three flags given by QML are set; the others keep their default of false, so this
    // is not a full lobby state.
    LobbyState state;
    state.seatOffered = seatOffered;
    state.parkedConfirmed = parkedConfirmed;
    state.parkedState = parkedState;
    return deriveLobbySeatStatus(
        state, offerCountdown, parkedStatusMessage,
        retentionDeadline.isValid() ? std::optional<QDateTime>(retentionDeadline) : std::nullopt);
}

int ViewFormat::acceptGameMode(const QVariant &choice, const QVariantList &allowedModes) const
{
    QList<int> allowed;
    // The list is converted in full before the check, so the choice is compared with plain ints.
    for (const QVariant &mode : allowedModes)
        allowed.append(mode.toInt());
    // A refused choice comes back as -1, since QML has no optional to receive. The choice goes in
    // as text, so the number 3 and the string "3" are treated alike.
    return acceptGameModeChoice(choice.toString(), allowed).value_or(-1);
}

bool ViewFormat::parkedExitEnabled(const QString &ticketMemberId, const QString &memberId,
                                   bool blocking) const
{
    return parkedExitButtonsEnabled(ticketMemberId, memberId, blocking);
}

WaitQueuePanelLook ViewFormat::waitQueuePanelLook(const QString &status,
                                                  const QString &countdownText, bool busy) const
{
    return deriveWaitQueuePanelLook(status, countdownText, busy);
}

LoginButtonState ViewFormat::loginButtonState(bool loginInFlight, int retryCountdownSeconds) const
{
    return deriveLoginButtonState(loginInFlight, retryCountdownSeconds);
}

SignUpButtonLook ViewFormat::signUpButtonLook(bool enabled, bool hovered, bool pressed) const
{
    return deriveSignUpButtonLook(enabled, hovered, pressed);
}

QString ViewFormat::offerCountdown(bool serverClockKnown, qint64 remainingMilliseconds) const
{
    // The remaining time is ignored while the server's clock is unknown, so a placeholder such as
    // 0 is not shown as an expired offer.
    if (!serverClockKnown)
        return formatOfferCountdown(std::nullopt);
    return formatOfferCountdown(std::chrono::milliseconds(remainingMilliseconds));
}

QString ViewFormat::queuePosition(int position) const
{
    // Positions count from 1, so 0 or less stands for no position and is shown as "-".
    return formatQueuePosition(position > 0 ? std::optional<int>(position) : std::nullopt);
}

QString ViewFormat::localDateTime(const QDateTime &localTime) const
{
    // An invalid date becomes none, for which the current time is formatted, so a caller that
    // wants an empty text has to test the date itself.
    return formatLocalDateTime(localTime.isValid() ? std::optional<QDateTime>(localTime)
                                                   : std::nullopt);
}

QString ViewFormat::groupedAmount(const QString &digits) const
{
    return groupThousands(digits);
}

} // namespace kavnir
