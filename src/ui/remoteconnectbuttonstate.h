/*
 * Declares the connect button's inputs, the look derived from them and the action a press starts.
 * The action is chosen first and then passed in as one of the inputs, where it takes part in
 * deciding whether the button is enabled.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// What a press of the lobby's connect button starts.
enum class RemoteConnectAction
{
    // As an input this disables the button whatever the other flags say.
    none,
    runConnectFlow,
    // Chosen for a parked state whose seat is not known to be alive and which needs no recovery.
    checkParkedSessionAfterLogin,
    resumeParkedSession
};

RemoteConnectAction chooseRemoteConnectAction(bool parkedState, bool keptSeatAlive,
                                              bool recoveryNeeded);

// The six inputs the lobby sets on its connect button.
struct RemoteConnectButtonInputs
{
    bool connecting = false;
    bool checking = false;
    bool recovering = false;
    bool parked = false;
    bool verify = false;
    RemoteConnectAction action = RemoteConnectAction::none;
};

// Everything the connect button draws, derived from its inputs.
struct RemoteConnectButtonState
{
    Q_GADGET
    QML_VALUE_TYPE(remoteConnectButtonState)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool savedSeatIcon MEMBER savedSeatIcon)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(QString mainText MEMBER mainText)
    Q_PROPERTY(QString secondSpan MEMBER secondSpan)
    Q_PROPERTY(QString footer MEMBER footer)
    Q_PROPERTY(QColor idleFill MEMBER idleFill)
    Q_PROPERTY(QColor hoverFill MEMBER hoverFill)
    Q_PROPERTY(QColor pressedFill MEMBER pressedFill)
    Q_PROPERTY(QColor borderColor MEMBER borderColor)
    Q_PROPERTY(QColor textColor MEMBER textColor)

public:
    // The family is not a property, so QML sees just the colours that result from it.
    enum class Family
    {
        lime,
        orange,
        brown
    };

    bool enabled = false;
    Family family = Family::lime;
    bool savedSeatIcon = false;
    QString caption;
    QString mainText;
    // Stays empty while connecting, checking, parked or verify is set.
    QString secondSpan;
    QString footer;
    QColor idleFill;
    QColor hoverFill;
    QColor pressedFill;
    QColor borderColor;
    QColor textColor;
};

RemoteConnectButtonState deriveRemoteConnectButtonState(const RemoteConnectButtonInputs &inputs);

} // namespace kavnir
