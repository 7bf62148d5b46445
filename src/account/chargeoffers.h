#pragma once

#include "service/formfields.h"
#include "service/transportresult.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavnir {

// A time product's line split into the texts the order and the screen use; empty when
// nothing usable is selected.
using ParsedProduct = QMap<QString, QString>;

// The product at `index` of `lines`: price, priceNum, jungRyang, bonus, totalMinStr,
// totalMin and rawLine. Empty for an index outside the list or a line of fewer than
// three fields.
ParsedProduct parseSelectedProduct(const QStringList &lines, int index);

// The number a product line starts with, commas removed; 0 without a leading digit.
qint64 leadingProductNumber(const QString &line);

// The products the screen offers: at most seven, and of exactly seven the first in the
// 40000..49999 band left out.
QStringList offeredProductLines(QStringList lines);

// A row of the product list: the price, the amount and the rest, without "★".
struct ProductRow
{
    QString price;
    QString amount;
    QString rest;
};
ProductRow productRow(const QString &line);

// What a products reply brings: the lines, and the deposit accounts when it carries a
// list of them. None when the reply is not an object with `ok` true.
struct ChargeProductsReply
{
    QStringList lines;
    std::optional<QStringList> banks;
};
std::optional<ChargeProductsReply> parseChargeProductsReply(const QString &body);
// The accounts of a bank-list reply; none unless it is an object with `ok` true.
std::optional<QStringList> parseBankListReply(const QString &body);

// The order as the service takes it.
struct ChargeOrder
{
    QString memberId;
    QString customerName;
    qint64 gameCode = 0;
    QString assignedGame;
    ParsedProduct product;
    QString account;
    QString depositor;
};
FormFields chargeOrderFields(const ChargeOrder &order);

// How the service answered an order: accepted, or the text of the failure message.
struct ChargeOrderOutcome
{
    bool accepted = false;
    QString message;
    QString title;
    int durationMs = 0;
};
// `body` is the reply's text; `transportError` the request's own failure, if any.
ChargeOrderOutcome chargeOrderOutcome(const std::optional<QString> &body,
                                      const QString &transportError);

// An order whose exchange ran out of time, or whose connection broke after it was sent,
// may have been recorded by the service all the same: sending it again could place a
// second order.
bool chargeOrderMayHaveArrived(const TransportFailure &failure);
// What the member is told then: that the outcome is not known, and to ask the support
// line (`supportPhone`) before ordering again.
ChargeOrderOutcome unknownChargeOrderOutcome(const QString &supportPhone);

// The summary of an accepted order: userid, game, price, totalMin, bank, depositor.
QMap<QString, QString> acceptedOrderSummary(const ChargeOrder &order);

} // namespace kavnir
