#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The one-time-code dialog's view logic: what it says, which typed characters it keeps
// and when its code is complete.
class HandoffOtpFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HandoffOtpFormat(QObject *parent = nullptr);

    // "<phone>으로 전송된 6자리 인증번호를 입력해 주세요.\n유효 시각: 2025-09-15 14:05", the
    // expiry in local time to the minute.
    Q_INVOKABLE static QString promptText(const QString &maskedPhone, const QDateTime &expiresAt);
    // Only the digits of `typed`, at most six.
    Q_INVOKABLE static QString keptDigits(const QString &typed);
    Q_INVOKABLE static bool isComplete(const QString &code);
};

} // namespace kavnir
