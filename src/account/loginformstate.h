#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

namespace LoginField {
Q_NAMESPACE
QML_ELEMENT

// Which login field asks for the keyboard focus next; the page takes it once it is drawn.
enum class Focus
{
    None,
    MemberId,
    Password
};
Q_ENUM_NS(Focus)

} // namespace LoginField

using LoginFocus = LoginField::Focus;

// The login form as the member's login keeps it; the login page is drawn from it.
struct LoginFormState
{
    QString idText;
    QString passwordText;
    LoginFocus pendingFocus = LoginFocus::None;
    // From the start of a login request until its outcome is handled; the page then
    // disables its button, its checkbox and its sign-up button.
    bool loginInFlight = false;
    bool loggedIn = false;
    // One line in the login card; empty hides it.
    QString loginMessage;
    bool rememberPassword = false;
    // Until the start-up update check has found the launcher current, no login starts.
    bool versionCheckPending = true;
};

} // namespace kavnir
