#pragma once

#include "service/formfields.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

struct ServiceSession;

// About the failure on screen, or anything else.
enum class InquiryKind
{
    failure,
    general
};

QString inquiryCategory(InquiryKind kind);

// The most a question may hold and the most of the session log an inquiry carries.
inline constexpr qsizetype inquiryQuestionLimit = 1000;
inline constexpr qsizetype inquirySessionLogLimit = 12000;

// The question field's first text.
QString initialInquiryQuestion(InquiryKind kind, int supportCode);

// The dialog's refusal of a question before anything is sent; empty when it may go.
QString inquiryQuestionError(const QString &question);

// What one inquiry says, before it is checked and cleaned.
struct InquiryContent
{
    QString failureText;
    QString category;
    QString question;
    QString sessionLog;
    int legacyCode = 0;
    int gameMode = 11;
    // One key for every send of the same inquiry, so that a send whose reply was lost
    // and is sent again stays one inquiry; a fresh key when empty.
    QString eventKey;
};

// The operation's own fields with the given event key, or none when the inquiry may not
// be sent (unknown category, code outside 4000..5999, empty or overlong question).
std::optional<FormFields> inquiryOperationFields(const InquiryContent &content,
                                                 const QString &eventKey);

// Sends the inquiry as `home_inquiry_login`; true only when the service recorded it.
// Never throws: a refusal, a time-out or a failed exchange answer false.
QCoro::Task<bool> submitInquiry(std::shared_ptr<ServiceSession> session, InquiryContent content);

} // namespace kavnir
