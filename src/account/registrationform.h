#pragma once

#include "account/registrationgame.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavnir {

namespace SignUpField {
Q_NAMESPACE
QML_ELEMENT

// The sign-up field a refused check sends the keyboard to.
enum class Field
{
    None,
    Name,
    Phone,
    MemberId,
    Password,
    Confirmation,
    Referrer
};
Q_ENUM_NS(Field)

} // namespace SignUpField

using RegistrationField = SignUpField::Field;

// What the sign-up form holds when the member presses submit.
struct RegistrationInput
{
    QString name;
    QString phone;
    QString memberId;
    QString password;
    QString confirmation;
    QString referrer;
    bool gamesLoading = false;
    QList<RegistrationGame> games;
    std::optional<int> selectedCode;
    bool termsAgreed = false;
};

// The cleaned account, ready to send.
struct RegistrationAccount
{
    QString name;
    QString phoneDigits;
    QString memberId;
    QString password;
    RegistrationGame game;
    QString referrer;
};

// The outcome of the checks: the refusal with its field, or the account.
struct RegistrationCheck
{
    QString message;
    RegistrationField focus = RegistrationField::None;
    // Put back into the ID field whatever the outcome.
    QString cleanedMemberId;
    std::optional<RegistrationAccount> account;
};

QString cleanRegistrationName(const QString &name);
QString registrationPhoneDigits(const QString &phone);
QString cleanRegistrationReferrer(const QString &referrer);

// The checks of the submit button, in their fixed order; the first that fails wins.
RegistrationCheck checkRegistration(const RegistrationInput &input);

// The JSON body of the account, members in the order the service reads them.
QByteArray registrationBody(const RegistrationAccount &account);

} // namespace kavnir
