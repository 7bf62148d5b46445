/*
 * Answers customer inquiries through a chain of checks that can each end the request: password
 * present, fields well formed, recording switched on, event key new. The installed handler and the
 * caller share one book, so the caller can flip its switch or read what arrived while the service
 * runs. Nothing is stored until the last step.
 */
#include "standininquiryhandler.h"

#include "standinservice.h"

#include <QJsonObject>

namespace kavnir::standin {

namespace {

bool isWellFormed(const StandinRequest &request)
{
    const QString category = field(request, QStringLiteral("inquiry_category"));
    // Text that is no number, or one too large for an int, converts to 0 and so falls below the
    // accepted range.
    const int code = field(request, QStringLiteral("support_code")).toInt();
    return (category == QStringLiteral("접속장애") || category == QStringLiteral("일반질문")) &&
           code >= 4000 && code <= 5999 &&
           !field(request, QStringLiteral("question")).trimmed().isEmpty() &&
           field(request, QStringLiteral("event_key")).size() == 32;
}

} // namespace

bool StandinInquiryBook::record(const StandinRequest &request)
{
    const QString key = field(request, QStringLiteral("event_key"));
    // The first request with a key wins: a repeat is not stored, even if its question differs.
    if (m_eventKeys.contains(key))
        return true;
    m_eventKeys.insert(key);
    m_inquiries.append(request);
    return false;
}

std::shared_ptr<StandinInquiryBook> installInquiryHandler(StandinService &service)
{
    // The handler captures the pointer by value, which keeps the book alive even if the caller
    // drops the returned one.
    auto book = std::make_shared<StandinInquiryBook>();
    service.setSessionHandler(QStringLiteral("home_inquiry_login"), [book](StandinService &,
                                                                           const StandinRequest
                                                                               &request,
                                                                           StandinMember &) {
        // The front lets a request without a password through; an inquiry needs one.
        if (!request.value(QStringLiteral("userpw")))
            return StandinService::refusal(QStringLiteral("AUTH_FAILED"),
                                           QStringLiteral("로그인 정보가 필요합니다."));
        if (!isWellFormed(request))
            return StandinService::refusal(QStringLiteral("BAD_REQUEST"),
                                           QStringLiteral("문의 형식이 올바르지 않습니다."));
        // Comes after the format check, so a malformed inquiry is refused even with recording off.
        // The event key is not remembered here, so sending the same inquiry again once recording
        // is on counts as new.
        if (!book->recording)
            return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("recorded"), false}};
        const bool repeat = book->record(request);
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("recorded"), true},
                           {QStringLiteral("duplicate"), repeat}};
    });
    return book;
}

} // namespace kavnir::standin
