#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The login button of the login card, by the login in flight and the retry countdown.
struct LoginButtonState
{
    Q_GADGET
    QML_VALUE_TYPE(loginButtonState)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool spinner MEMBER spinner)
    Q_PROPERTY(QString text MEMBER text)

public:
    bool enabled = false;
    bool spinner = false;
    QString text;
};

LoginButtonState deriveLoginButtonState(bool loginInFlight, int retryCountdownSeconds);

} // namespace kavnir
