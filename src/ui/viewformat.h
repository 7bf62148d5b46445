/*
 * Gives QML one stateless singleton whose const functions turn plain inputs into texts, colours,
 * flags and small value structs. The class declares no properties and no signals, so a binding on
 * it re-evaluates only when something it passes as an argument changes; whatever a result depends
 * on has to be an argument. The clock goes in two steps: one call builds a RemainingTimeView, and
 * the account and lobby functions format that view, so that several texts can share one
 * calculation.
 */
#pragma once

#include "ui/buttonfamilylook.h"
#include "ui/exitbuttonlook.h"
#include "ui/ledgercounters.h"
#include "ui/lobbytexts.h"
#include "ui/loginbuttonstate.h"
#include "ui/remainingtimeview.h"
#include "ui/remoteconnectbuttonstate.h"
#include "ui/signupbuttonlook.h"
#include "ui/waitqueuepanellook.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The view logic that QML reaches: every text, colour and flag the screens derive from
// their inputs is computed here, so the QML only places and binds.
class ViewFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The QML engine creates the singleton itself, which works only while the constructor can be
    // called without arguments. Without the default for parent the type could no longer be created
    // from QML.
    explicit ViewFormat(QObject *parent = nullptr);

    // Streaming presets: items are maps with "id" and "label".
    Q_INVOKABLE QString presetLabel(int presetId) const;
    // Delegates look the keys up by name at run time: a renamed key shows up there as undefined,
    // not as a build error.
    Q_INVOKABLE QVariantList lobbyPresetItems() const;
    Q_INVOKABLE QVariantList allPresetItems() const;

    // Game modes: items are maps with "mode" and "label", in the given order.
    Q_INVOKABLE QString gameModeLabel(int mode) const;
    // A JavaScript array arrives as a QVariantList, so the elements are untyped until the function
    // converts them.
    Q_INVOKABLE QVariantList gameModeItems(const QVariantList &allowedModes) const;

    // First step of the clock: the functions below take its result. Elapsed time counts in
    // microseconds and both allowances in minutes, so one minute equals 60,000,000 elapsed units.
    // QML numbers are doubles, exact up to 2^53, which is about 285 years of microseconds. The
    // return type carries its namespace because moc records type names as they are spelled.
    Q_INVOKABLE kavnir::RemainingTimeView remainingTime(bool clockRunning,
                                                        qint64 elapsedMicroseconds,
                                                        int minutesAtLastStart,
                                                        int minutesAtLastReset) const;
    Q_INVOKABLE QString accountElapsedText(const kavnir::RemainingTimeView &view) const;
    Q_INVOKABLE QString accountClockNote(const kavnir::RemainingTimeView &view) const;
    Q_INVOKABLE QString accountRemainingText(const kavnir::RemainingTimeView &view) const;
    // Takes the same view as accountRemainingText; binding both to one view keeps the colour and
    // the text in step.
    Q_INVOKABLE QColor accountRemainingColor(const kavnir::RemainingTimeView &view) const;
    Q_INVOKABLE QString lobbyTimeLeftText(const kavnir::RemainingTimeView &view) const;
    Q_INVOKABLE QString accountName(const QString &displayName, const QString &memberId) const;
    Q_INVOKABLE QString accountGame(const QString &gameName) const;
    Q_INVOKABLE bool timeCheckEnabled(bool timeCheckInFlight, bool heartbeatInFlight) const;
    Q_INVOKABLE QString billedTime(bool billingStarted, qint64 recognisedSeconds) const;

    // Six bools in a row: neither QML nor the compiler notices two swapped arguments, so a call
    // has to follow this order exactly.
    Q_INVOKABLE kavnir::RemoteConnectButtonState
    remoteConnectButtonState(bool connecting, bool checking, bool recovering, bool parked,
                             bool verify, bool hasAction) const;

    // The caller supplies the three fills, idle first; WaitQueuePanelLook, for one, carries a
    // matching set.
    Q_INVOKABLE QColor hoverFill(bool hovered, bool pressed, const QColor &idle,
                                 const QColor &hover, const QColor &pressedFill) const;
    // Unlike hoverFill this takes no fill for the pressed state, only base and hover, and it is
    // told whether the notice has an action at all.
    Q_INVOKABLE QColor noticeActionFill(bool hovered, bool pressed, bool hasAction,
                                        const QColor &base, const QColor &hover) const;
    Q_INVOKABLE QColor noticeActionBorder(bool hasAction, const QColor &border) const;
    Q_INVOKABLE double noticeActionContentOpacity(bool hasAction) const;
    // A plain int, which QML can assign to an enum property such as cursorShape.
    Q_INVOKABLE int hoverFillCursor(bool hasAction) const;
    Q_INVOKABLE int noticeActionCursor(bool hasAction) const;
    Q_INVOKABLE QColor mix(const QColor &from, const QColor &to, double amount) const;

    // family: a ButtonFamily by name ("filled", "outlined", "text", "danger", ...).
    Q_INVOKABLE kavnir::ButtonFamilyLook buttonFamilyLook(const QString &family, bool hasAction,
                                                          bool hovered) const;

    // style: "red" for program exit 1, "green" for program exit 2.
    Q_INVOKABLE kavnir::ExitButtonLook exitButtonLook(const QString &style, bool enabled,
                                                      bool hovered, bool pressed) const;

    Q_INVOKABLE kavnir::LedgerCounterTiles ledgerCounterTiles(int total, int remoteClose,
                                                              int warnings, int errors) const;

    // Offer and parked inputs come in one call, so that the choice between them is made here and
    // not by conditions in QML.
    Q_INVOKABLE kavnir::LobbySeatStatus lobbySeatStatus(bool seatOffered, bool parkedConfirmed,
                                                        bool parkedState,
                                                        const QString &offerCountdown,
                                                        const QString &parkedStatusMessage,
                                                        const QDateTime &retentionDeadline) const;
    // The accepted mode, or -1 when the choice is to be ignored.
    Q_INVOKABLE int acceptGameMode(const QVariant &choice, const QVariantList &allowedModes) const;
    Q_INVOKABLE bool parkedExitEnabled(const QString &ticketMemberId, const QString &memberId,
                                       bool blocking) const;
    // The arguments are those of deriveWaitQueuePanelLook, which uses countdownText only for an
    // offered entry.
    Q_INVOKABLE kavnir::WaitQueuePanelLook
    waitQueuePanelLook(const QString &status, const QString &countdownText, bool busy) const;
    Q_INVOKABLE kavnir::LoginButtonState loginButtonState(bool loginInFlight,
                                                          int retryCountdownSeconds) const;
    Q_INVOKABLE kavnir::SignUpButtonLook signUpButtonLook(bool enabled, bool hovered,
                                                          bool pressed) const;

    // The flag is separate because a plain number of milliseconds has no value left over to mean
    // an unknown clock.
    Q_INVOKABLE QString offerCountdown(bool serverClockKnown, qint64 remainingMilliseconds) const;
    Q_INVOKABLE QString queuePosition(int position) const;
    Q_INVOKABLE QString localDateTime(const QDateTime &localTime) const;
    // Takes the digits as text: as a QML number, an integer above 2^53 could lose its last digits.
    Q_INVOKABLE QString groupedAmount(const QString &digits) const;
};

} // namespace kavnir
