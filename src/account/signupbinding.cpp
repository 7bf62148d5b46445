/*
 * Runs one sign-up page from opening to closing and turns its form into an account request.
 * Opening resets the form and starts the game list request, and the caller that awaits it resumes
 * when pageClosed is emitted. Both network coroutines run detached, reach the binding through a
 * QPointer and carry the generation they started under, so a reply that comes after the page
 * closed or reopened changes nothing. The form is wiped before pageClosed goes out.
 */
#include "account/signupbinding.h"

#include "account/registrationreplies.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/shellport.h"
#include "common/timings.h"
#include "service/servicefilerequest.h"
#include "system/launchersettings.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <QUrlQuery>
#include <QVariantMap>

namespace kavnir {

namespace {

const QString gamesFile = u"api_product_list.php"_qs;
const QString registerFile = u"api_register.php"_qs;

// Both game lists build their entries here, so they share the same keys. The label joins code and
// name: code 7 with the name Abc reads "7) Abc".
QVariantMap gameEntry(const RegistrationGame &game, bool enabled)
{
    return {{u"code"_qs, game.code},
            {u"name"_qs, game.name},
            {u"company"_qs, game.company},
            {u"label"_qs, QString(QString::number(game.code) + u") "_qs + game.name)},
            {u"enabled"_qs, enabled}};
}

} // namespace

SignUpBinding::SignUpBinding(ShellPort &shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
{}

SignUpBinding::~SignUpBinding()
{
    // Whoever awaits the page hears that it is gone instead of waiting for good.
    if (m_open)
        Q_EMIT pageClosed(std::nullopt);
}

QCoro::Task<std::optional<QString>> SignUpBinding::openPage()
{
    // A second opening while the page stands gets none at once and leaves the first caller's form
    // untouched.
    if (m_open)
        co_return std::nullopt;
    // Raised before the game list is requested, so that request carries the new number and replies
    // meant for an earlier page no longer match.
    ++m_generation;
    m_open = true;
    m_form = RegistrationInput{};
    m_form.phone = u"010-"_qs;
    m_gameListMessage.clear();
    m_referralBonus = false;
    m_formMessage.clear();
    m_submitting = false;
    m_passwordsShown = false;
    m_pendingFocus = RegistrationField::Name;
    // loadGames emits changed before it first waits, which also tells the screen about the fields
    // reset above.
    loadRegistrationGames();
    // The member decides when the page closes; the binding's end closes it too.
    const std::optional<QString> memberId = co_await qCoro(this, &SignUpBinding::pageClosed);
    co_return memberId;
}

QVariantList SignUpBinding::games() const
{
    QVariantList list;
    for (const RegistrationGame &game : m_form.games)
        list.append(gameEntry(game, true));
    return list;
}

QVariantList SignUpBinding::featuredGames() const
{
    // A featured game that the server does not offer stays in the list, only disabled. Until the
    // first reply m_form.games is empty, so every entry is disabled.
    QVariantList list;
    for (const RegistrationGame &game : featuredRegistrationGames()) {
        const bool listed = std::any_of(m_form.games.cbegin(), m_form.games.cend(),
                                        [&](const auto &each) { return each.code == game.code; });
        list.append(gameEntry(game, listed && !m_submitting));
    }
    return list;
}

// The index follows the order of games(): with codes 3, 5 and 9 and 5 selected it is 1. An empty
// selection equals no code and gives -1.
int SignUpBinding::selectedGameIndex() const
{
    for (qsizetype i = 0; i < m_form.games.size(); ++i) {
        if (m_form.selectedCode == m_form.games.at(i).code)
            return int(i);
    }
    return -1;
}

// Keeps the text as typed; it is checked and the ID cleaned only on submission.
void SignUpBinding::fieldEdited(RegistrationField field, const QString &text)
{
    switch (field) {
    case RegistrationField::Name:
        m_form.name = text;
        break;
    case RegistrationField::Phone:
        m_form.phone = text;
        break;
    case RegistrationField::MemberId:
        m_form.memberId = text;
        break;
    case RegistrationField::Password:
        m_form.password = text;
        break;
    case RegistrationField::Confirmation:
        m_form.confirmation = text;
        break;
    case RegistrationField::Referrer:
        m_form.referrer = text;
        break;
    case RegistrationField::None:
        break;
    }
    Q_EMIT changed();
}

void SignUpBinding::loadRegistrationGames()
{
    if (!m_open)
        return;
    runDetached(loadGames(QPointer<SignUpBinding>(this), m_generation), lcAccount,
                "registration games");
}

// Static, because the binding may be destroyed while the request is out. The coroutine runs at
// once up to its first wait, so self needs no test before that.
QCoro::Task<> SignUpBinding::loadGames(QPointer<SignUpBinding> self, quint64 generation)
{
    self->m_form.gamesLoading = true;
    self->m_gameListMessage.clear();
    Q_EMIT self->changed();
    QUrlQuery query;
    query.addQueryItem(u"dealer"_qs, u"kavnir"_qs);
    const ServiceFormResult result = co_await getServiceFile(
        gamesFile, query, timings().registrationGames, u"게임 목록 응답 시간 초과"_qs);
    // The null test comes first, since isCurrent reads members of the binding.
    if (!self || !self->isCurrent(generation))
        co_return;
    // A transport failure holds no ServiceFormReply and so ends like an unreadable reply: an empty
    // list, no referral bonus and the failure message.
    const auto *reply = std::get_if<ServiceFormReply>(&result);
    const std::optional<RegistrationGamesReply> games =
        reply ? parseRegistrationGames(reply->httpStatus, reply->body) : std::nullopt;
    RegistrationInput &form = self->m_form;
    form.gamesLoading = false;
    form.games = games ? games->games : QList<RegistrationGame>();
    self->m_referralBonus = games && games->referralBonus;
    if (!games)
        self->m_gameListMessage = u"게임 목록을 불러오지 못했습니다."_qs;
    else if (form.games.isEmpty())
        self->m_gameListMessage = u"현재 가입 가능한 게임이 없습니다."_qs;
    // A reload keeps the choice only while it is still offered: with 5 selected and a new list of
    // 3 and 9, the selection is cleared.
    if (self->selectedGameIndex() < 0)
        form.selectedCode.reset();
    Q_EMIT self->changed();
}

// The choice is refused while a reply may replace the list or an account is being made. A code
// outside the loaded list is ignored without a signal.
void SignUpBinding::selectGame(int code)
{
    if (m_submitting || m_form.gamesLoading)
        return;
    for (const RegistrationGame &game : m_form.games) {
        if (game.code == code) {
            m_form.selectedCode = code;
            Q_EMIT changed();
            return;
        }
    }
}

void SignUpBinding::toggleTermsAgreed()
{
    m_form.termsAgreed = !m_form.termsAgreed;
    Q_EMIT changed();
}

void SignUpBinding::togglePasswordsShown()
{
    m_passwordsShown = !m_passwordsShown;
    Q_EMIT changed();
}

void SignUpBinding::submitRegistration()
{
    // The m_submitting test keeps a second press from sending the same account twice.
    if (!m_open || m_submitting)
        return;
    const RegistrationCheck check = checkRegistration(m_form);
    // Written back even when the check fails, so the page shows the ID that was checked. The
    // signal for it, and for the new focus, comes from showRegistrationMessage.
    m_form.memberId = check.cleanedMemberId;
    if (!check.account) {
        m_pendingFocus = check.focus;
        showRegistrationMessage(check.message);
        return;
    }
    // Set before the message, whose changed signal then brings both to the screen. While it is
    // true the timer leaves the progress text standing.
    m_submitting = true;
    showRegistrationMessage(u"계정을 만들고 있습니다…"_qs);
    runDetached(submit(QPointer<SignUpBinding>(this), m_generation, *check.account), lcAccount,
                "registration");
}

// The account is held by value, so edits made during the request do not change the ID that is
// saved and reported.
QCoro::Task<> SignUpBinding::submit(QPointer<SignUpBinding> self, quint64 generation,
                                    RegistrationAccount account)
{
    const ServiceFormResult result =
        co_await postServiceJson(registerFile, registrationBody(account),
                                 timings().registrationSubmit, u"가입 서버 응답 시간 초과"_qs);
    if (!self || !self->isCurrent(generation))
        co_return;
    self->m_submitting = false;
    const auto *failure = std::get_if<TransportFailure>(&result);
    // No message stands for success. With one, the page stays open and keeps the form for another
    // try.
    const std::optional<QString> message =
        failure ? std::optional(u"서버 연결 실패: "_qs + failure->message)
                : registrationReplyMessage(std::get<ServiceFormReply>(result).httpStatus,
                                           std::get<ServiceFormReply>(result).body);
    if (message) {
        self->showRegistrationMessage(*message);
        co_return;
    }
    writeLauncherSetting(u"lastUserId"_qs, account.memberId);
    writeLauncherSetting(u"lastLoginId"_qs, account.memberId);
    // An empty text removes the progress line at once and starts no timer.
    self->showRegistrationMessage(QString());
    QCoro::Task<> shown =
        self->m_shell.showTimedMessage(account.memberId + u" 님의 계정이 만들어졌습니다."_qs,
                                       timings().registrationDoneMessage, u"가입 완료"_qs);
    co_await std::move(shown);
    // The page is still open while the done message shows, so the member may have cancelled it by
    // now; a second closePage would emit pageClosed again.
    if (self && self->isCurrent(generation))
        self->closePage(account.memberId);
}

void SignUpBinding::cancel()
{
    if (m_open)
        closePage(std::nullopt);
}

void SignUpBinding::focusTaken()
{
    m_pendingFocus = RegistrationField::None;
}

// The generation and the form change before any signal, so a slot finds the page already closed.
// pageClosed goes last because the caller it resumes may open the page again, and nothing here may
// touch that new state.
void SignUpBinding::closePage(std::optional<QString> memberId)
{
    ++m_generation;
    m_open = false;
    m_submitting = false;
    // What the member typed, the password above all, is not kept beyond the page.
    m_form = RegistrationInput{};
    m_gameListMessage.clear();
    m_referralBonus = false;
    m_formMessage.clear();
    m_passwordsShown = false;
    m_pendingFocus = RegistrationField::None;
    Q_EMIT changed();
    Q_EMIT pageClosed(std::move(memberId));
}

void SignUpBinding::showRegistrationMessage(const QString &text)
{
    m_formMessage = text;
    Q_EMIT changed();
    if (text.isEmpty())
        return;
    const quint64 generation = m_generation;
    QTimer::singleShot(timings().registrationMessageClear, this, [this, generation, text] {
        // A timer acts only on its own text: when B replaces A, the timer of A finds B and leaves
        // it to the timer that B started.
        if (isCurrent(generation) && m_formMessage == text && !m_submitting) {
            m_formMessage.clear();
            Q_EMIT changed();
        }
    });
}

} // namespace kavnir
