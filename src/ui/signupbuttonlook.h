#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The sign-up button of the login card: an accent gradient that lightens on hover and
// darkens on press, and sinks into the background while a login is in flight.
struct SignUpButtonLook
{
    Q_GADGET
    QML_VALUE_TYPE(signUpButtonLook)
    Q_PROPERTY(QColor top MEMBER top)
    Q_PROPERTY(QColor bottom MEMBER bottom)
    Q_PROPERTY(double labelOpacity MEMBER labelOpacity)
    Q_PROPERTY(bool shadow MEMBER shadow)
    Q_PROPERTY(double labelOffset MEMBER labelOffset)

public:
    QColor top;
    QColor bottom;
    double labelOpacity = 1.0;
    bool shadow = false;
    double labelOffset = 0.0;
};

SignUpButtonLook deriveSignUpButtonLook(bool enabled, bool hovered, bool pressed);

} // namespace kavnir
