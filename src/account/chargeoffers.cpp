/*
 * Turns the service's replies into product lines and deposit accounts, and an order into form
 * fields, an outcome and a summary. Replies pass through parseJson(), the two lists also through
 * okObject(); one that does not fit yields no value rather than a half-filled one. A product stays
 * a single text line with "===" between its fields, and parseSelectedProduct() cuts from it the
 * texts that the order fields and the summary later look up by key.
 */
#include "account/chargeoffers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kavnir {

namespace {

const QString fieldSeparator = u"==="_qs;

// Keeps ASCII 0 to 9 and drops the rest, thousands separators included: "1,200분" gives "1200".
QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

// Holds one of three results: an object, an error text for invalid JSON, or neither when the JSON
// is valid but not an object.
struct ParsedJson
{
    std::optional<QJsonObject> object;
    QString error;
};

ParsedJson parseJson(const QString &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, error.errorString()};
    if (!document.isObject())
        return {};
    return {document.object(), {}};
}

std::optional<QJsonObject> okObject(const QString &body)
{
    const ParsedJson parsed = parseJson(body);
    // Compared with the JSON boolean, so an `ok` of 1 or "true" does not count.
    if (!parsed.object || parsed.object->value(u"ok"_qs) != QJsonValue(true))
        return std::nullopt;
    return parsed.object;
}

// An object stands for its `label`; null and nested arrays give an empty text, which nonBlank()
// drops.
QString textOfItem(const QJsonValue &item)
{
    if (item.isObject())
        return item.toObject().value(u"label"_qs).toString();
    if (item.isString())
        return item.toString();
    // With 17 significant digits a number such as 12345678901234 is written in full; the default
    // of 6 would make it 1.23457e+13.
    if (item.isDouble())
        return QString::number(item.toDouble(), 'g', 17);
    if (item.isBool())
        return item.toBool() ? u"true"_qs : u"false"_qs;
    return QString();
}

QStringList nonBlank(const QJsonArray &items)
{
    QStringList kept;
    for (const QJsonValue &item : items) {
        const QString text = textOfItem(item);
        // Trimming serves the test only; a kept entry retains its outer spaces.
        if (!text.trimmed().isEmpty())
            kept.append(text);
    }
    return kept;
}

} // namespace

// For example, "40,000원===1,200+300분===1,500분 (25시간)" gives price "40,000원", priceNum 40000,
// jungRyang 1200, bonus 300, totalMinStr "1,500분" and totalMin 1500. Fields after the third are
// used only as part of rawLine.
ParsedProduct parseSelectedProduct(const QStringList &lines, int index)
{
    if (index < 0 || index >= lines.size())
        return {};
    const QString line = lines.at(index);
    const QStringList fields = line.split(fieldSeparator);
    if (fields.size() < 3)
        return {};
    const QString price = fields.at(0).trimmed();
    const QString amount = fields.at(1).trimmed();
    const qsizetype plus = amount.indexOf(u'+');
    QString bonus = u"0"_qs;
    if (plus >= 0) {
        const QString afterPlus = amount.mid(plus + 1);
        // Reads up to a second plus only: "10+2+3" gives the bonus 2, not 23. Without a plus the
        // bonus stays "0".
        bonus = digitsOf(afterPlus.section(u'+', 0, 0));
    }
    // The first word alone, so that later figures do not join the digits: "1,500분 25시간" would
    // otherwise make totalMin 150025.
    static const QRegularExpression firstWord(u"^\\S*"_qs);
    const QString totalMinStr = firstWord.match(fields.at(2).trimmed()).captured(0);
    return {{u"price"_qs, price},
            {u"priceNum"_qs, digitsOf(price)},
            {u"jungRyang"_qs, digitsOf(plus >= 0 ? amount.left(plus) : amount)},
            {u"bonus"_qs, bonus},
            {u"totalMinStr"_qs, totalMinStr},
            {u"totalMin"_qs, digitsOf(totalMinStr)},
            {u"rawLine"_qs, line}};
}

qint64 leadingProductNumber(const QString &line)
{
    static const QRegularExpression leading(u"^\\d[\\d,]*"_qs);
    const QString run = leading.match(line.trimmed()).captured(0);
    // "45,000원" gives 45000. A run too long for qint64 also gives 0, as toLongLong() does on
    // overflow.
    return run.isEmpty() ? 0 : QString(run).remove(u',').toLongLong();
}

QStringList offeredProductLines(QStringList lines)
{
    constexpr qsizetype shown = 7;
    if (lines.size() > shown)
        lines = lines.first(shown);
    // Tested after the cut: ten lines become seven and can then lose one more, while a list of six
    // stays whole.
    if (lines.size() != shown)
        return lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qint64 number = leadingProductNumber(lines.at(i));
        if (number >= 40000 && number <= 49999) {
            lines.removeAt(i);
            // Only the first match goes; stopping here also means that the indexes shifted by
            // removeAt() do not matter.
            break;
        }
    }
    return lines;
}

// Missing fields become empty texts, so a line without separators still makes a row with just a
// price. Fields from the third on are joined again: "a===b===c===d" has the rest "c===d".
ProductRow productRow(const QString &line)
{
    const QStringList fields = QString(line).remove(u'★').split(fieldSeparator);
    return {fields.value(0).trimmed(), fields.value(1).trimmed(),
            fields.mid(2).join(fieldSeparator).trimmed()};
}

std::optional<ChargeProductsReply> parseChargeProductsReply(const QString &body)
{
    const std::optional<QJsonObject> object = okObject(body);
    if (!object)
        return std::nullopt;
    ChargeProductsReply reply;
    const QJsonValue lines = object->value(u"lines"_qs);
    // A missing `lines` counts as an empty list; any other type, null included, rejects the reply.
    if (!lines.isUndefined() && !lines.isArray())
        return std::nullopt;
    for (const QJsonValue &line : lines.toArray()) {
        // One entry that is not text rejects the whole reply, so the list is never shown with
        // gaps.
        if (!line.isString())
            return std::nullopt;
        reply.lines.append(line.toString());
    }
    reply.lines = offeredProductLines(reply.lines);
    // A `banks` of another type is passed over here, whereas parseBankListReply() rejects the
    // reply for it. An empty array still sets the accounts, to an empty list.
    if (object->value(u"banks"_qs).isArray())
        reply.banks = nonBlank(object->value(u"banks"_qs).toArray());
    return reply;
}

std::optional<QStringList> parseBankListReply(const QString &body)
{
    const std::optional<QJsonObject> object = okObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue banks = object->value(u"banks"_qs);
    if (!banks.isUndefined() && !banks.isArray())
        return std::nullopt;
    return nonBlank(banks.toArray());
}

// The figures were already reduced to digits by parseSelectedProduct(), while rawLine goes along
// unchanged. A missing key would be sent as empty text, so an empty product has to be refused
// before this.
FormFields chargeOrderFields(const ChargeOrder &order)
{
    return {{u"dk"_qs, u"kavnir"_qs},
            {u"userid"_qs, order.memberId},
            {u"고객명"_qs, order.customerName},
            {u"게임코드"_qs, QString::number(order.gameCode)},
            {u"회원게임"_qs, order.assignedGame},
            {u"선택한상품"_qs, order.product.value(u"priceNum"_qs)},
            {u"선택한정량"_qs, order.product.value(u"jungRyang"_qs)},
            {u"선택보나스"_qs, order.product.value(u"bonus"_qs)},
            {u"충전시간분"_qs, order.product.value(u"totalMin"_qs)},
            {u"결제방법"_qs, u"계좌"_qs},
            {u"우리계좌"_qs, order.account},
            {u"입금자명"_qs, order.depositor},
            {u"관리메모"_qs, order.product.value(u"rawLine"_qs)}};
}

ChargeOrderOutcome chargeOrderOutcome(const std::optional<QString> &body,
                                      const QString &transportError)
{
    const QString failedTitle = u"신청 실패"_qs;
    if (!body)
        return {false, u"서버 연결 실패|"_qs + transportError, failedTitle, 2600};
    const ParsedJson parsed = parseJson(*body);
    // Tested before the object, because an absent object without an error means valid JSON of
    // another kind, which has its own message below.
    if (!parsed.error.isEmpty())
        return {false, u"서버 연결 실패|"_qs + parsed.error, failedTitle, 2600};
    if (!parsed.object)
        return {false, u"충전 신청 응답을 확인할 수 없습니다."_qs, failedTitle, 2400};
    if (parsed.object->value(u"ok"_qs) == QJsonValue(true))
        return {true, {}, {}, 0};
    // The service's own `msg` is shown when there is one; a missing or null one gives way to the
    // fixed text.
    const QJsonValue message = parsed.object->value(u"msg"_qs);
    return {false,
            message.isUndefined() || message.isNull() ? u"충전 신청에 실패했습니다."_qs
                                                      : textOfItem(message),
            failedTitle, 2400};
}

bool chargeOrderMayHaveArrived(const TransportFailure &failure)
{
    return failure.kind == TransportFailureKind::timeout ||
           (failure.kind == TransportFailureKind::network &&
            failure.networkError == QNetworkReply::RemoteHostClosedError);
}

// Not marked as accepted, so no summary follows. The message stays for 9000 ms, against 2400 or
// 2600 for the other failures.
ChargeOrderOutcome unknownChargeOrderOutcome(const QString &supportPhone)
{
    return {false,
            u"서버 응답이 없어 충전 신청이 접수되었는지 확인하지 못했습니다.|"
            u"이미 접수되었을 수 있으니 다시 신청하기 전에|"_qs +
                u"고객센터("_qs + supportPhone + u")로 접수 여부를 확인해 주세요."_qs,
            u"신청 결과 확인 필요"_qs, 9000};
}

QMap<QString, QString> acceptedOrderSummary(const ChargeOrder &order)
{
    return {{u"userid"_qs, order.memberId},
            {u"game"_qs, order.assignedGame.isEmpty() ? u"미지정"_qs : order.assignedGame},
            {u"price"_qs, order.product.value(u"priceNum"_qs)},
            {u"totalMin"_qs, order.product.value(u"totalMin"_qs)},
            {u"bank"_qs, order.account},
            {u"depositor"_qs, order.depositor}};
}

} // namespace kavnir
