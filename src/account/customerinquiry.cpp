/*
 * Prepares a member's question and sends it to the service. The first functions serve the dialog
 * with a category, a starting text and a check of the question. submitInquiry() does not rely on
 * that check: it has inquiryOperationFields() test and clean the content again, then posts the
 * fields through the session.
 */
#include "account/customerinquiry.h"

#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "common/timings.h"
#include "engine/supportcodetaxonomy.h"
#include "service/servicesession.h"
#include "service/servicetransport.h"

namespace kavnir {

namespace {

const QString failureCategory = u"접속장애"_qs;
const QString generalCategory = u"일반질문"_qs;

QString withoutNul(QString text)
{
    return text.remove(QChar(u'\0'));
}

} // namespace

QString inquiryCategory(InquiryKind kind)
{
    return kind == InquiryKind::failure ? failureCategory : generalCategory;
}

QString initialInquiryQuestion(InquiryKind kind, int supportCode)
{
    if (kind == InquiryKind::general)
        return QString();
    return QString::number(supportCode) + u" 접속오류났어요.\n해결해주세요."_qs;
}

QString inquiryQuestionError(const QString &question)
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty())
        return u"질문내용을 입력해 주세요."_qs;
    // The limit applies to the trimmed text, so blanks around a question of exactly 1000
    // characters do no harm.
    if (trimmed.size() > inquiryQuestionLimit)
        return u"질문내용은 1,000글자 이하로 입력해 주세요."_qs;
    return QString();
}

std::optional<FormFields> inquiryOperationFields(const InquiryContent &content,
                                                 const QString &eventKey)
{
    const QString category = content.category.trimmed();
    if (category != failureCategory && category != generalCategory)
        return std::nullopt;
    if (content.legacyCode < 4000 || content.legacyCode > 5999)
        return std::nullopt;
    // NUL characters go first, because trimmed() does not treat them as blanks: a question made of
    // nothing else must end up empty and be refused.
    const QString question = withoutNul(content.question).trimmed();
    if (question.isEmpty() || question.size() > inquiryQuestionLimit)
        return std::nullopt;
    FormFields fields{{u"op"_qs, u"home_inquiry_login"_qs},
                      {u"event_key"_qs, eventKey},
                      {u"inquiry_category"_qs, category},
                      {u"support_code"_qs, QString::number(content.legacyCode)}};
    // Codes 4000 to 4999 also carry a classification, made from the failure text or, when that is
    // blank, from the question; 5000 to 5999 go without.
    if (content.legacyCode <= 4999) {
        const QString failureText =
            content.failureText.trimmed().isEmpty() ? question : content.failureText;
        fields.append(supportCodeFields(
            classifySupportCode(failureText, content.legacyCode, content.gameMode)));
    }
    // Keeps the first 12000 characters after trimming.
    const QString log = withoutNul(content.sessionLog).trimmed().left(inquirySessionLogLimit);
    fields.append({u"question"_qs, question});
    fields.append({u"session_log"_qs, log});
    fields.append({u"selected_game_mode"_qs, QString::number(content.gameMode)});
    return fields;
}

QCoro::Task<bool> submitInquiry(std::shared_ptr<ServiceSession> session, InquiryContent content)
{
    // The co_await lies inside the try as well, so an exception rethrown from the awaited task
    // ends as false.
    try {
        // The session's mode replaces whatever the caller had filled in.
        content.gameMode = session->gameMode;
        const QString eventKey = content.eventKey.isEmpty() ? newEventKey() : content.eventKey;
        const std::optional<FormFields> fields = inquiryOperationFields(content, eventKey);
        if (!fields)
            co_return false;
        const TransportResult result =
            co_await postSessionOp(session, *fields, timings().homeInquiryOp);
        // Needs the JSON boolean true; a successful exchange whose reply lacks `recorded` still
        // answers false.
        co_return result.isOk() && result.reply().value(u"recorded"_qs) == QJsonValue(true);
    } catch (const std::exception &error) {
        qCWarning(lcAccount) << "inquiry not sent:" << error.what();
        co_return false;
    }
}

} // namespace kavnir
