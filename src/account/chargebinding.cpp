/*
 * Drives the purchase of time credit from opening the screen to the summary of an accepted order.
 * Opening resets the state and starts a load of products and deposit accounts; the selections feed
 * pendingOrder(), which submitChargeOrder() checks before it asks for confirmation and
 * answerConfirmation() collects again before it sends. Network work runs in static coroutines that
 * carry a QPointer and a generation number, so a reply that arrives after the screen was closed or
 * reopened changes nothing. The screen hears of new state through the single changed() signal.
 */
#include "account/chargebinding.h"

#include "buildsettings.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/shellport.h"
#include "common/timings.h"
#include "service/servicetransport.h"
#include "system/launchersettings.h"

namespace kavnir {

namespace {

const QString productsFile = u"api_charge_products.php"_qs;
const QString bankListFile = u"api_cs_config.php"_qs;
const QString orderFile = u"api_charge_request.php"_qs;
const QString timedOutText = u"충전 서버 응답 시간 초과"_qs;
constexpr qsizetype depositorLimit = 10;

// Null when the request ended in a failure. Otherwise the pointer leads into `result` and is valid
// only as long as that object lives.
const QString *bodyOf(const ServiceFormResult &result)
{
    const auto *reply = std::get_if<ServiceFormReply>(&result);
    return reply ? &reply->body : nullptr;
}

} // namespace

ChargeBinding::ChargeBinding(ShellPort &shell, std::function<const MemberState *()> member,
                             QObject *parent)
    : QObject(parent)
    , m_shell(shell)
    , m_member(std::move(member))
{}

QVariantList ChargeBinding::productRows() const
{
    QVariantList rows;
    for (const QString &line : m_productLines) {
        const ProductRow row = productRow(line);
        rows.append(QVariantMap{
            {u"price"_qs, row.price}, {u"amount"_qs, row.amount}, {u"rest"_qs, row.rest}});
    }
    return rows;
}

QString ChargeBinding::selectedProductText() const
{
    // Parsed from the line on each call, so the text follows the selection and a reload; the
    // starting index -1 yields an empty product and thus the prompt.
    const ParsedProduct product = parseSelectedProduct(m_productLines, m_selectedProduct);
    if (product.isEmpty())
        return u"상품을 먼저 선택하세요."_qs;
    return product.value(u"price"_qs) + u" · "_qs + product.value(u"totalMinStr"_qs);
}

QString ChargeBinding::statusText() const
{
    // The member is asked for on each call and never kept, because nobody may be logged in by now;
    // the minutes then read 0.
    const MemberState *member = m_member();
    const qint64 minutes = member ? member->profile.remainingMinutes : 0;
    return readLauncherSetting(u"lastLoginId"_qs) + u" · "_qs + QString::number(minutes) + u"분"_qs;
}

void ChargeBinding::openTimeCreditScreen()
{
    const MemberState *member = m_member();
    if (!member) {
        runDetached(m_shell.showTimedMessage(u"로그인 후 이용 가능합니다."_qs,
                                             timings().chargeNeedsLoginMessage, u"Message"_qs),
                    lcAccount, "charge refusal message");
        return;
    }
    // Replies to requests of an earlier opening become stale here: isCurrent() compares the number
    // they were started with to this one.
    ++m_generation;
    m_open = true;
    m_depositor = member->profile.customerName.left(depositorLimit);
    m_productLines.clear();
    // An empty list makes loadChargeOffers() request the bank list as well; a reload that already
    // has accounts asks for the products alone.
    m_accounts.clear();
    // No product is chosen at first, while the account starts at the first entry, so a member with
    // one account has nothing to pick.
    m_selectedProduct = -1;
    m_selectedAccount = 0;
    m_submitting = false;
    // A filled summary blocks submitChargeOrder(), and it is emptied only here: another order
    // needs the screen to be opened again.
    m_acceptedOrder.clear();
    m_confirmOpen = false;
    m_confirmLines.clear();
    loadChargeOffers();
}

void ChargeBinding::close()
{
    if (!m_open)
        return;
    // Outdates the requests still running. An order already posted is not recalled; its reply is
    // just ignored.
    ++m_generation;
    m_open = false;
    m_confirmOpen = false;
    m_submitting = false;
    Q_EMIT changed();
}

void ChargeBinding::loadChargeOffers()
{
    const MemberState *member = m_member();
    if (!m_open || !member)
        return;
    m_loading = true;
    Q_EMIT changed();
    runDetached(load(QPointer<ChargeBinding>(this), m_generation, int(member->profile.gameCode),
                     m_accounts.isEmpty()),
                lcAccount, "charge offers");
}

// Static, with the object behind a QPointer, because the object may be destroyed while a request
// runs: `self` is tested again after each co_await before it is used.
QCoro::Task<> ChargeBinding::load(QPointer<ChargeBinding> self, quint64 generation, int gameCode,
                                  bool withBanks)
{
    // Both requests leave at once; the screen waits for both.
    QCoro::Task<ServiceFormResult> products = postServiceForm(
        productsFile, {{u"dk"_qs, u"kavnir"_qs}, {u"gameCode"_qs, QString::number(gameCode)}},
        timings().chargeRequest, timedOutText);
    // Empty when the accounts are known already. QCoro tasks start when they are created, so
    // building this one before the first co_await is what makes the requests overlap.
    std::optional<QCoro::Task<ServiceFormResult>> banks;
    if (withBanks)
        banks.emplace(postServiceForm(bankListFile, {{u"cmd"_qs, u"get_banklist"_qs}},
                                      timings().chargeRequest, timedOutText));
    const ServiceFormResult productsResult = co_await std::move(products);
    if (self && self->isCurrent(generation)) {
        const QString *body = bodyOf(productsResult);
        // A failed or unreadable reply leaves the former product lines in place.
        if (const auto reply = body ? parseChargeProductsReply(*body) : std::nullopt) {
            self->m_productLines = reply->lines;
            if (reply->banks)
                self->m_accounts = *reply->banks;
            // Announced before the bank list is in, so the products can appear while m_loading is
            // still true.
            Q_EMIT self->changed();
        }
    }
    if (banks) {
        const ServiceFormResult banksResult = co_await std::move(*banks);
        const QString *body = bodyOf(banksResult);
        const auto accounts = body ? parseBankListReply(*body) : std::nullopt;
        // A readable answer to the separate request replaces accounts that came along with the
        // products.
        if (accounts && self && self->isCurrent(generation))
            self->m_accounts = *accounts;
    }
    // Failed requests get here too, so loading ends either way. A stale load leaves m_loading
    // alone, since a newer one may be using it.
    if (!self || !self->isCurrent(generation))
        co_return;
    self->m_loading = false;
    Q_EMIT self->changed();
}

void ChargeBinding::selectProduct(int index)
{
    // Choices are ignored while an order is being sent, so the selection stays that of the order.
    if (index < 0 || index >= m_productLines.size() || m_submitting)
        return;
    m_selectedProduct = index;
    Q_EMIT changed();
}

void ChargeBinding::selectAccount(int index)
{
    if (index < 0 || index >= m_accounts.size() || m_submitting)
        return;
    m_selectedAccount = index;
    Q_EMIT changed();
}

void ChargeBinding::depositorEdited(const QString &text)
{
    m_depositor = text.left(depositorLimit);
    Q_EMIT changed();
}

// Collects the order from the current state without judging it: missing parts stay empty and the
// callers test for them. value() gives an empty account for an index past the list.
ChargeOrder ChargeBinding::pendingOrder() const
{
    const MemberState *member = m_member();
    ChargeOrder order;
    if (member) {
        order.memberId = member->memberId;
        order.customerName = member->profile.customerName;
        order.gameCode = member->profile.gameCode;
        order.assignedGame = member->profile.assignedGame;
    }
    order.product = parseSelectedProduct(m_productLines, m_selectedProduct);
    order.account = m_accounts.value(m_selectedAccount);
    order.depositor = m_depositor.trimmed();
    return order;
}

void ChargeBinding::submitChargeOrder()
{
    // One order at a time: none while another is being confirmed or sent, or after one was
    // accepted in this opening.
    if (!m_open || m_submitting || m_confirmOpen || !m_acceptedOrder.isEmpty())
        return;
    const ChargeOrder order = pendingOrder();
    const auto message = [this](const char16_t *text, const char16_t *title,
                                std::chrono::milliseconds duration) {
        runDetached(
            m_shell.showTimedMessage(QString::fromUtf16(text), duration, QString::fromUtf16(title)),
            lcAccount, "charge order message");
    };
    // The checks run product, depositor, account; the first that fails shows its message and ends
    // the attempt.
    if (order.product.isEmpty())
        return message(u"충전할 상품을 선택해 주세요.", u"상품 선택", timings().chargeFormMessage);
    if (order.depositor.isEmpty()) {
        message(u"입금자명을 입력해 주세요.", u"입금자명", timings().chargeFormMessage);
        // Stays set until focusTaken() resets it.
        m_focusDepositor = true;
        Q_EMIT changed();
        return;
    }
    if (m_accounts.isEmpty() || m_selectedAccount >= m_accounts.size())
        return message(u"입금 계좌 정보를 불러오지 못했습니다.", u"계좌 확인",
                       timings().chargeAccountMessage);
    m_confirmLines = {order.product.value(u"price"_qs) + u" 상품을 신청할까요?"_qs,
                      u"입금자명: "_qs + order.depositor, u"입금계좌: "_qs + order.account};
    m_confirmOpen = true;
    Q_EMIT changed();
}

void ChargeBinding::answerConfirmation(bool yes)
{
    if (!m_confirmOpen)
        return;
    // Cleared before the answer is acted on, so a second answer to the same question returns at
    // the check above.
    m_confirmOpen = false;
    Q_EMIT changed();
    if (!yes || !m_open || m_submitting)
        return;
    // Collected and checked once more, since the state may have changed during the question; an
    // order with a part missing by now is not sent.
    const ChargeOrder order = pendingOrder();
    if (order.product.isEmpty() || order.account.isEmpty() || order.depositor.isEmpty())
        return;
    // Set before the request starts, so submitChargeOrder() refuses a further order until the
    // reply is handled.
    m_submitting = true;
    Q_EMIT changed();
    runDetached(placeOrder(QPointer<ChargeBinding>(this), m_generation, order), lcAccount,
                "charge order");
}

// Takes the order by value: the coroutine outlives the caller's local variable and needs the order
// again for the summary once the reply is in.
QCoro::Task<> ChargeBinding::placeOrder(QPointer<ChargeBinding> self, quint64 generation,
                                        ChargeOrder order)
{
    const ServiceFormResult result = co_await postServiceForm(
        orderFile, chargeOrderFields(order), timings().chargeRequest, timedOutText);
    if (!self || !self->isCurrent(generation))
        co_return;
    self->m_submitting = false;
    const QString *body = bodyOf(result);
    const auto *failure = std::get_if<TransportFailure>(&result);
    // A time-out gives the unknown outcome with the support number. Other failures, such as a
    // refused connection, go through chargeOrderOutcome() with their own message, and so does a
    // reply with a body.
    const ChargeOrderOutcome outcome =
        failure && chargeOrderMayHaveArrived(*failure)
            ? unknownChargeOrderOutcome(QString::fromUtf8(build::supportPhone))
            : chargeOrderOutcome(body ? std::optional(*body) : std::nullopt,
                                 failure ? failure->message : QString());
    if (outcome.accepted) {
        const QMap<QString, QString> summary = acceptedOrderSummary(order);
        // QVariantMap is a different type from QMap<QString, QString>, so the entries are
        // converted one by one.
        for (auto it = summary.cbegin(); it != summary.cend(); ++it)
            self->m_acceptedOrder.insert(it.key(), it.value());
    } else {
        runDetached(self->m_shell.showTimedMessage(outcome.message,
                                                   std::chrono::milliseconds(outcome.durationMs),
                                                   outcome.title),
                    lcAccount, "charge order failure");
    }
    Q_EMIT self->changed();
}

} // namespace kavnir
