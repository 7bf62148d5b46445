/*
 * Words the one-time-code prompt, filters what is typed down to six digits and checks that a code
 * is complete.
 */
#include "ui/handoffotpformat.h"

#include "common/anchoredpattern.h"

namespace kavnir {

HandoffOtpFormat::HandoffOtpFormat(QObject *parent)
    : QObject(parent)
{}

QString HandoffOtpFormat::promptText(const QString &maskedPhone, const QDateTime &expiresAt)
{
    const QString phone =
        maskedPhone.trimmed().isEmpty() ? u"가입된 휴대폰"_qs : maskedPhone.trimmed();
    // The first 16 characters of 2025-09-15T14:05:30.000 end at the minute, and the T then becomes
    // a space. An invalid time leaves this part empty.
    const QString expiry =
        expiresAt.toLocalTime().toString(Qt::ISODateWithMs).left(16).replace(u'T', u' ');
    return phone + u"으로 전송된 6자리 인증번호를 입력해 주세요.\n유효 시각: "_qs + expiry;
}

QString HandoffOtpFormat::keptDigits(const QString &typed)
{
    QString digits;
    for (const QChar c : typed) {
        // Compares with ASCII digits, as QChar::isDigit would also let digits of other scripts
        // through. "12a-34567" gives "123456".
        if (c >= u'0' && c <= u'9' && digits.size() < 6)
            digits.append(c);
    }
    return digits;
}

bool HandoffOtpFormat::isComplete(const QString &code)
{
    static const AnchoredPattern sixDigits(u"[0-9]{6}"_qs);
    return sixDigits.matches(code);
}

} // namespace kavnir
