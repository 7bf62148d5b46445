/*
 * Drives the launcher's main window with clicks and keys, then compares what the window shows,
 * what the controller holds and what the service received. init() sets up a new service, connector
 * and short timings before each test, and the test opens its own LoadedMainWindow on top, which is
 * gone again before cleanup() runs. Faults and delays are set just before the step they are meant
 * for, so the steps leading there run undisturbed. Replies and bindings arrive later than the
 * click, so a QTRY check waits for the outcome before plain checks read what came with it.
 */
#include "common/timings.h"
#include "connectorfolder.h"
#include "controller/launchercontroller.h"
#include "controller/notificationlistmodel.h"
#include "engine/enginesupervisor.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "standinfixture.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Looks the item up afresh on every call. Closing a page takes its items away, so a pointer from
// here must not be kept beyond that.
QQuickItem *control(const LoadedMainWindow &main, const QString &viewKey)
{
    return itemOf(main.findByViewKey(viewKey));
}

// Every timed message on screen, as its title and its lines.
QStringList timedMessages(LauncherController *controller)
{
    NotificationListModel *model = controller->notifier()->timedMessages();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        // A message becomes one string, its lines joined by a bar: title "Message" with one line
        // gives "Message: " and that line. Tests compare or search these strings as a whole.
        shown << model->data(index, NotificationListModel::TitleRole).toString() + u": "_qs +
                     model->data(index, NotificationListModel::LinesRole).toStringList().join(u'|');
    }
    return shown;
}

// Presses a control that has just appeared once the window has laid it out: its
// position is only settled by the frame after it became visible.
void pressOnceDrawn(const LoadedMainWindow &main, const QString &viewKey)
{
    // A failed check in a helper leaves just the helper; the calling test carries on with its next
    // line.
    QQuickItem *item = control(main, viewKey);
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    // The spy has to exist before update() asks for a frame, or that frame could pass uncounted
    // and the wait below would depend on another one.
    QSignalSpy frames(main.window(), &QQuickWindow::frameSwapped);
    main.window()->update();
    QTRY_VERIFY(!frames.isEmpty());
    click(item);
}

// Searches from the end of the ledger, so of several entries in a category the last one is found.
// The entry is returned as a copy because the list ends with this function; no match gives an
// empty optional.
std::optional<SessionEvent> lastEntryOf(const QString &category)
{
    const QList<SessionEvent> entries = ledgerEntries();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->category == category)
            return *it;
    }
    return std::nullopt;
}

} // namespace

// The account pages through the real window against the stand-in service: sign-up from
// the login page, the time-credit purchase from the title bar and the customer inquiry
// from a failed connection.
class TestAccountPages : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each test, so the members, orders, requests and delays of one test cannot reach
    // the next.
    std::unique_ptr<StandinFixture> m_service;
    // Optional so that its life can be tied to one test: init() creates it before changing any
    // timing and cleanup() ends it last.
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

    // Returns once the game list has stopped loading, whether it arrived or timed out.
    // signUpTimeOutsAreShown() relies on the second case, so success must not be required here.
    void openSignUp(const LoadedMainWindow &main)
    {
        click(control(main, u"account-create-button"_qs));
        QTRY_VERIFY(isShown(main.findByViewKey(u"registration-page"_qs)));
        QTRY_VERIFY(!controllerOf(main)->signUp()->loadingGames());
    }

    // Fills in what a valid sign-up needs except the consent, which each test ticks or leaves out
    // itself. The referrer stays empty too. The game list must have loaded, or the card cannot be
    // picked.
    void fillSignUp(const LoadedMainWindow &main, const QString &memberId)
    {
        typeInto(control(main, u"registration-field-name"_qs), u"Hong"_qs);
        // The field takes the digits after the prefix: 12345678 typed here is sent as 01012345678.
        typeInto(control(main, u"registration-field-phone"_qs), u"12345678"_qs);
        typeInto(control(main, u"registration-field-id"_qs), memberId);
        typeInto(control(main, u"registration-field-password"_qs), u"pass1234"_qs);
        typeInto(control(main, u"registration-field-password-confirm"_qs), u"pass1234"_qs);
        click(control(main, u"registration-game-200"_qs));
        // Waits until the controller has the choice, so that a submit right after this helper
        // cannot run ahead of it.
        QTRY_COMPARE(controllerOf(main)->signUp()->selectedCode(), 200);
    }

    // Brings the window to the failed connection from which the inquiry tests start. Error 155
    // comes back in their expected texts, so another refusal here would change those as well.
    void failConnection(const LoadedMainWindow &main)
    {
        // The refusal must be in place before the connection starts, since it applies to the next
        // start request.
        m_service->state().refuseNext(u"start"_qs, u"NO_FREE_SEAT"_qs);
        logInAndConnect(main, m_connector->engine());
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"ERROR 155"_qs,
                                  10000);
        QTRY_VERIFY(isShown(main.findByViewKey(u"connection-failure-inquiry-button"_qs)));
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        // Launcher settings outlive a single test. A remembered login left here would fill the
        // login form, and closeButtonReturnsNothing() expects its ID to be empty.
        for (const QString &name :
             {u"lastLoginId"_qs, u"lastUserId"_qs, u"rememberLoginPw"_qs, u"lastLoginPw"_qs})
            deleteLauncherSetting(name);
        m_timings.emplace();
        // Common values for all tests. A test that needs others sets them at its start, before it
        // opens the window.
        timings().loginMinimum = 50ms;
        timings().registrationDoneMessage = 100ms;
        timings().watchdogStartupCheck = 5000ms;
        // The account site and the inquiry book used by the tests belong to the parts chosen here;
        // a test for a further service needs its part added.
        m_service = std::make_unique<StandinFixture>(
            demoState(), StandinPart::seat | StandinPart::accountSite | StandinPart::inquiries);
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
    }

    // Takes things down in the reverse order of init(), so the service outlasts the connector and
    // the timings hold until both are gone.
    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
    }

    // Follows a new member from an incomplete form to the first login. The steps build on each
    // other: the earlier password, the refused submit and the accepted one all leave traces that
    // are checked further down.
    void newMemberSignsUpAndLogsIn()
    {
        // Long enough for the overlay to be seen on screen, short enough for the test to wait
        // until it disappears.
        timings().registrationMessageClear = 400ms;
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        QVERIFY(controller);
        // Someone typed a password into the login form before.
        waitUntilLoginReady(main);
        typeInto(control(main, u"login-password-field"_qs), u"earlier99"_qs);
        // The password must have reached the controller first; otherwise finding it empty after
        // the sign-up would prove nothing.
        QTRY_COMPARE(controller->loginPage()->password(), u"earlier99"_qs);
        openSignUp(main);
        // Only the games the service lists can be picked from the cards.
        QVERIFY(control(main, u"registration-game-200"_qs)->isEnabled());
        // The card for game 400 is drawn although the service does not list the game, so it must
        // be disabled and not merely absent.
        QVERIFY(!control(main, u"registration-game-400"_qs)->isEnabled());
        fillSignUp(main, u"newbie01"_qs);

        // The consent is the last check.
        click(control(main, u"registration-submit-button"_qs));
        QTRY_COMPARE(textOf(main, u"registration-message-text"_qs),
                     u"이용약관과 개인정보 처리에 동의해 주세요."_qs);
        QTRY_VERIFY(isShown(main.findByViewKey(u"registration-message-overlay"_qs)));
        // The missing consent is caught in the launcher, before anything is sent.
        QVERIFY(m_service->accountSite()->requestsOf(u"api_register.php"_qs).isEmpty());
        // A refusal's message goes by itself.
        QTRY_VERIFY(!isShown(main.findByViewKey(u"registration-message-overlay"_qs)));
        QCOMPARE(controller->signUp()->formMessage(), QString());
        // The card's choice is the drop-down's too.
        QCOMPARE(
            control(main, u"registration-game-dropdown"_qs)->property("displayText").toString(),
            u"200) 리니지 클래식"_qs);

        click(control(main, u"registration-agreement"_qs));
        QTRY_VERIFY(controller->signUp()->termsAgreed());
        // The tick is a dark check mark on the accent.
        QVERIFY(isShown(main.findByViewKey(u"registration-agreement-mark"_qs)));
        saveScreenshot(main.window(), u"signup.png"_qs);
        // The drop-down's list opens in the theme and Escape folds it again.
        QObject *popup =
            control(main, u"registration-game-dropdown"_qs)->property("popup").value<QObject *>();
        click(control(main, u"registration-game-dropdown"_qs));
        // "opened" turns true after the opening animation has ended, so the screenshot shows the
        // finished list.
        QTRY_VERIFY(popup->property("opened").toBool());
        saveScreenshot(main.window(), u"signup-game-list.png"_qs);
        QTest::keyClick(main.window(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        // Escape must be used up by the list. If it went on to the page, the form would close and
        // the entries would be lost.
        QVERIFY(controller->signUp()->isOpen());
        click(control(main, u"registration-submit-button"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->signUp()->isOpen(), 10000);

        const auto sent = m_service->accountSite()->requestsOf(u"api_register.php"_qs);
        // The submit button was pressed twice, but the first press was refused locally, so exactly
        // one request may arrive.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().field(u"userid"_qs), u"newbie01"_qs);
        QCOMPARE(sent.constFirst().field(u"회원전화1"_qs), u"01012345678"_qs);
        // The game code has to travel as a JSON number; the comparison uses the raw JSON value
        // because text "200" would not be equal to it.
        QCOMPARE(sent.constFirst().json.value(u"게임코드"_qs), QJsonValue(200));
        QCOMPARE(sent.constFirst().field(u"게임이름"_qs), u"리니지 클래식"_qs);
        QVERIFY(m_service->state().member(u"newbie01"_qs));
        QCOMPARE(readLauncherSetting(u"lastLoginId"_qs), u"newbie01"_qs);
        QCOMPARE(readLauncherSetting(u"lastUserId"_qs), u"newbie01"_qs);

        // The page let go of what was typed into it.
        QCOMPARE(controller->signUp()->memberId(), QString());
        QCOMPARE(controller->signUp()->name(), QString());
        QCOMPARE(controller->signUp()->phone(), QString());
        QVERIFY(!controller->signUp()->termsAgreed());

        // The login form holds the new ID, ready for the password, and no password of
        // whoever used it before.
        QTRY_COMPARE(textOf(main, u"login-id-field"_qs), u"newbie01"_qs);
        QCOMPARE(textOf(main, u"login-password-field"_qs), QString());
        QCOMPARE(controller->loginPage()->password(), QString());
        // With the ID filled in, the focus moves to the password, the one entry still needed.
        QTRY_VERIFY(control(main, u"login-password-field"_qs)->hasActiveFocus());
        QVERIFY(toastTexts(controller).contains(u"가입하신 아이디로 로그인 하십시오."_qs));
        typeInto(control(main, u"login-password-field"_qs), u"pass1234"_qs);
        click(control(main, u"login-start-button"_qs));
        // Logging in with the password typed into the form shows that the service holds the
        // account as it was entered. View 1 is where a logged-in member lands.
        QTRY_COMPARE_WITH_TIMEOUT(controller->viewIndex(), 1, 10000);
        QCOMPARE(controller->memberId(), u"newbie01"_qs);
    }

    void signUpRefusalsStayOnThePage_data()
    {
        QTest::addColumn<QString>("memberId");
        QTest::addColumn<QString>("referrer");
        QTest::addColumn<QString>("message");
        // demo1234 is the member the service starts with, so the ID is already taken.
        QTest::newRow("ID taken") << u"demo1234"_qs << QString()
                                  << u"이미 사용 중인 아이디입니다."_qs;
        QTest::newRow("unknown referrer") << u"newbie02"_qs << u"nobody"_qs
                                          << u"추천인 아이디 또는 업체 코드를 찾을 수 없습니다."_qs;
    }

    void signUpRefusalsStayOnThePage()
    {
        QFETCH(QString, memberId);
        QFETCH(QString, referrer);
        QFETCH(QString, message);
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        openSignUp(main);
        fillSignUp(main, memberId);
        // The first row has no referrer and leaves the field untouched, so its refusal can come
        // from the ID alone.
        if (!referrer.isEmpty())
            typeInto(control(main, u"registration-field-referrer"_qs), referrer);
        click(control(main, u"registration-agreement"_qs));
        click(control(main, u"registration-submit-button"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"registration-message-text"_qs), message, 10000);
        QVERIFY(controller->signUp()->isOpen());
        // The submitting state has to end with the refusal, or the member could not correct the
        // entry and send again.
        QVERIFY(!controller->signUp()->submitting());
        QCOMPARE(textOf(main, u"registration-field-id"_qs), memberId);
        // The service began with one member and must still have one: a refused sign-up creates no
        // account.
        QCOMPARE(m_service->state().members().size(), 1);
    }

    // Lets first the game list and then the registration run into a timeout, with a successful
    // retry of the list in between. The replies are held for 3000 ms against limits of 300 ms, so
    // the limit clearly comes first.
    void signUpTimeOutsAreShown()
    {
        timings().registrationGames = 300ms;
        timings().registrationSubmit = 300ms;
        // Must be set before the page opens, because opening it requests the list.
        m_service->accountSite()->config().delays.insert(u"api_product_list.php"_qs, 3000ms);
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        openSignUp(main);
        QCOMPARE(textOf(main, u"registration-game-list-message"_qs),
                 u"게임 목록을 불러오지 못했습니다."_qs);
        // Without a list there is nothing to choose from, so the drop-down stays locked until the
        // retry succeeds.
        QVERIFY(!control(main, u"registration-game-dropdown"_qs)->isEnabled());

        m_service->accountSite()->config().delays.clear();
        click(control(main, u"registration-game-retry-button"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(control(main, u"registration-game-dropdown"_qs)->isEnabled(),
                                 5000);
        fillSignUp(main, u"newbie03"_qs);
        click(control(main, u"registration-agreement"_qs));
        // The delay is added after the form is complete, so the only step it touches is the
        // submit.
        m_service->accountSite()->config().delays.insert(u"api_register.php"_qs, 3000ms);
        click(control(main, u"registration-submit-button"_qs));
        // Just the start of the message is compared; the reason that follows is not fixed by this
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(
            textOf(main, u"registration-message-text"_qs).startsWith(u"서버 연결 실패: "_qs), 5000);
        QVERIFY(controller->signUp()->isOpen());
        QVERIFY(control(main, u"registration-submit-button"_qs)->isEnabled());
    }

    // An ID typed into an abandoned form must not move to the login form, as the ID of a finished
    // sign-up does.
    void closeButtonReturnsNothing()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        openSignUp(main);
        typeInto(control(main, u"registration-field-id"_qs), u"halfway"_qs);
        click(control(main, u"registration-close-button"_qs));
        QTRY_VERIFY(!controller->signUp()->isOpen());
        // The page has to be gone from the window, not merely hidden, so its entries go with it.
        QVERIFY(!main.findByViewKey(u"registration-page"_qs));
        QCOMPARE(controller->loginPage()->loginId(), QString());
    }

    void memberPlacesADepositOrder()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        logIn(main);
        writeLauncherSetting(u"lastLoginId"_qs, u"demo1234"_qs);
        // The charge button is not shown before the login, so it has just appeared and needs the
        // press that waits for a drawn frame.
        pressOnceDrawn(main, u"caption-charge-button"_qs);
        QTRY_VERIFY(isShown(main.findByViewKey(u"time-credit-screen"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"charge-offer-content"_qs)), 5000);
        // Seven products, of which the one in the 40000s band is left out.
        QCOMPARE(controller->charge()->productRows().size(), 6);
        QCOMPARE(textOf(main, u"charge-status-chip"_qs), u"demo1234 · 600분"_qs);
        QCOMPARE(textOf(main, u"charge-depositor-field"_qs), u"데모회원"_qs);

        // Nothing chosen yet: the order is refused with its message.
        click(control(main, u"charge-order-button"_qs));
        QTRY_VERIFY(
            timedMessages(controller).contains(u"상품 선택: 충전할 상품을 선택해 주세요."_qs));
        // Waits until the refusal has expired, so that it does not reach into the steps that
        // follow.
        QTRY_COMPARE(controller->notifier()->timedMessages()->rowCount(), 0);

        // Product and account keys count from 0: the second product costs 20,000 for 1380 minutes,
        // and the second account is banks.at(1) below.
        click(control(main, u"charge-product-1"_qs));
        click(control(main, u"charge-account-1"_qs));
        QTRY_COMPARE(textOf(main, u"charge-selected-product"_qs), u"20,000원 · 1380분"_qs);
        click(control(main, u"charge-order-button"_qs));
        saveScreenshot(main.window(), u"charge.png"_qs);
        QTRY_VERIFY(controller->charge()->confirmOpen());
        const QStringList banks = m_service->accountSite()->config().banks;
        // The confirmation must repeat the choice before anything is sent: the amount, the
        // depositor and the account to pay into.
        QCOMPARE(controller->charge()->confirmLines(),
                 (QStringList{u"20,000원 상품을 신청할까요?"_qs, u"입금자명: 데모회원"_qs,
                              u"입금계좌: "_qs + banks.at(1)}));
        QQuickItem *yes = control(main, u"charge-confirm-yes-button"_qs);
        // The button can come a moment after confirmOpen() turns true, so both its existence and
        // its visibility are waited for.
        QTRY_VERIFY(yes && yes->isVisible());
        click(yes);

        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"charge-order-summary"_qs)), 5000);
        saveScreenshot(main.window(), u"charge-summary.png"_qs);
        // The amount reads as the product list writes it, and only the summary's own
        // button closes the page now.
        QCOMPARE(main.findByViewKey(u"charge-summary-price"_qs)->property("value").toString(),
                 u"20,000원"_qs);
        QCOMPARE(textOf(main, u"charge-summary-amount"_qs), u"20,000원"_qs);
        QVERIFY(!isShown(main.findByViewKey(u"charge-caption-back-button"_qs)));
        QCOMPARE(m_service->accountSite()->orders().size(), 1);
        // The service's own record is compared field by field, with price and minutes as numbers,
        // to show that the order arrived as it was confirmed.
        const StandinChargeOrder order = m_service->accountSite()->orders().constFirst();
        QCOMPARE(order.memberId, u"demo1234"_qs);
        QCOMPARE(order.price, 20000);
        QCOMPARE(order.minutes, 1380);
        QCOMPARE(order.bank, banks.at(1));
        QCOMPARE(order.depositor, u"데모회원"_qs);
        const QVariantMap summary = controller->charge()->acceptedOrder();
        // The controller keeps the bare "20000"; the won sign and the thousands comma are added
        // for display.
        QCOMPARE(summary.value(u"price"_qs).toString(), u"20000"_qs);
        QCOMPARE(summary.value(u"totalMin"_qs).toString(), u"1380"_qs);
        QCOMPARE(summary.value(u"game"_qs).toString(), u"리그 오브 레전드"_qs);
        QVERIFY(!isShown(main.findByViewKey(u"charge-offer-content"_qs)));

        click(control(main, u"charge-summary-close-button"_qs));
        QTRY_VERIFY(!controller->charge()->isOpen());
        QVERIFY(!main.findByViewKey(u"time-credit-screen"_qs));
    }

    // Covers an order whose reply comes too late. Its outcome is open at that moment, so the
    // texts, the state and the service's book are checked separately.
    void chargeOrderTimeOutIsShown()
    {
        timings().chargeRequest = 300ms;
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        logIn(main);
        pressOnceDrawn(main, u"caption-charge-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"charge-offer-content"_qs)), 5000);
        click(control(main, u"charge-product-0"_qs));
        // The limit of 300 ms also covers loading the page, so the delay is set for the order
        // request alone and after the products have arrived.
        m_service->accountSite()->config().delays.insert(u"api_charge_request.php"_qs, 3000ms);
        click(control(main, u"charge-order-button"_qs));
        QTRY_VERIFY(controller->charge()->confirmOpen());
        click(control(main, u"charge-confirm-yes-button"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!timedMessages(controller).isEmpty(), 5000);
        // The service may well have taken the order: the member is told that its outcome
        // is unknown and to ask before ordering again, never that it failed.
        const QString shown = timedMessages(controller).constFirst();
        QVERIFY2(shown.startsWith(u"신청 결과 확인 필요: 서버 응답이 없어 충전 신청이 "
                                  u"접수되었는지 확인하지 못했습니다.|"_qs),
                 qPrintable(shown));
        QVERIFY2(shown.contains(u"고객센터("_qs + controller->supportPhone() + u")"_qs),
                 qPrintable(shown));
        QVERIFY(!shown.contains(u"실패"_qs));
        saveScreenshot(main.window(), u"charge-order-unknown.png"_qs);
        // No reply must neither leave the page stuck in submitting nor produce a summary, which
        // would tell the member that the order was accepted.
        QVERIFY(!controller->charge()->submitting());
        QVERIFY(controller->charge()->acceptedOrder().isEmpty());
        // And it did: the late order stands in the service's book.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->accountSite()->orders().size(), qsizetype(1), 5000);
    }

    void chargeLoadTimeOutLeavesItsTextsAndReloads()
    {
        timings().chargeRequest = 300ms;
        // A reference, not a copy: clearing the delays further down has to change the running
        // service.
        StandinAccountConfig &config = m_service->accountSite()->config();
        config.delays.insert(u"api_charge_products.php"_qs, 3000ms);
        config.delays.insert(u"api_cs_config.php"_qs, 3000ms);
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        logIn(main);
        pressOnceDrawn(main, u"caption-charge-button"_qs);
        // The page must open although both requests timed out, because its reload button is the
        // way out.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"charge-offer-content"_qs)), 5000);
        QVERIFY(isShown(main.findByViewKey(u"charge-products-missing"_qs)));
        QVERIFY(controller->charge()->accounts().isEmpty());

        config.delays.clear();
        // Counted after the timed-out request, so that the reload's own request can be told apart
        // from it.
        const qsizetype banksAsked =
            m_service->accountSite()->requestsOf(u"api_cs_config.php"_qs).size();
        click(control(main, u"charge-reload-button"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(controller->charge()->productRows().size(), 6, 5000);
        QTRY_VERIFY(!controller->charge()->loading());
        // Without accounts held the reload asks for them again.
        QCOMPARE(m_service->accountSite()->requestsOf(u"api_cs_config.php"_qs).size(),
                 banksAsked + 1);
        QCOMPARE(controller->charge()->accounts(), config.banks);
    }

    void chargeNeedsALogin()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        QVERIFY(!isShown(main.findByViewKey(u"caption-charge-button"_qs)));
        // The button is hidden before the login, so the call goes straight to the controller,
        // which must refuse by itself.
        controller->openTimeCredit();
        QCOMPARE(timedMessages(controller), QStringList{u"Message: 로그인 후 이용 가능합니다."_qs});
        QVERIFY(!controller->charge()->isOpen());
    }

    void memberSendsAnInquiryAfterAFailedConnection()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        failConnection(main);
        // What could leak into the log before the inquiry goes out.
        logSessionEvent(u"SESSION"_qs, u"점검"_qs, u"userpw=demo5678, pin: 4821"_qs);
        logSessionEvent(u"SESSION"_qs, u"점검"_qs, u"token=t0kenT0ken api_key=k3yK3y"_qs);

        click(control(main, u"connection-failure-inquiry-button"_qs));
        QTRY_VERIFY(controller->inquiry()->dialogOpen());
        QQuickItem *question = control(main, u"customer-inquiry-question-input"_qs);
        QTRY_VERIFY(question && question->isVisible());
        // From a failure the question is already filled in with the error code; the general
        // inquiry starts empty.
        QCOMPARE(question->property("text").toString(), u"155 접속오류났어요.\n해결해주세요."_qs);
        saveScreenshot(main.window(), u"inquiry.png"_qs);
        click(control(main, u"customer-inquiry-send-button"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->inquiry()->dialogOpen(), 10000);

        const QList<StandinRequest> &inquiries = m_service->inquiryBook()->inquiries();
        QCOMPARE(inquiries.size(), 1);
        const StandinRequest &sent = inquiries.constFirst();
        QCOMPARE(sent.value(u"inquiry_category"_qs), u"접속장애"_qs);
        QCOMPARE(sent.value(u"support_code"_qs), u"4103"_qs);
        QCOMPARE(sent.value(u"question"_qs), u"155 접속오류났어요.\n해결해주세요."_qs);
        // The password travels in its own field, and the same value must still be missing from the
        // session log next to it.
        QCOMPARE(sent.value(u"userpw"_qs), u"demo5678"_qs);
        const QString log = sent.value(u"session_log"_qs).value_or(QString());
        // Shows that a real log was attached; with an empty one the search for secrets below would
        // pass without testing anything.
        QVERIFY2(log.contains(u"[AUTH]"_qs), qPrintable(log));
        for (const QString &secret : {u"demo5678"_qs, u"4821"_qs, u"t0kenT0ken"_qs, u"k3yK3y"_qs})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        // The secrets are replaced by this mark instead of being dropped without a trace.
        QVERIFY(log.contains(u"[보호된 인증정보]"_qs));

        // The launcher's ledger must record the inquiry as well, with error 155 both in the text
        // and as a number.
        const std::optional<SessionEvent> entry = lastEntryOf(u"CUSTOMER_INQUIRY"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->title, u"고객 접속장애 문의 접수"_qs);
        QCOMPARE(entry->detail, u"오류코드 155 · tovu7_홈피문의으로 전송 완료"_qs);
        QCOMPARE(entry->code, std::optional<int>(155));
        QCOMPARE(entry->level, SessionEventLevel::success);

        QTRY_VERIFY(isShown(main.findByViewKey(u"customer-inquiry-submitted-notice"_qs)));
        // After the inquiry the notice takes the place of both buttons, so the same failure cannot
        // be reported twice from here.
        QVERIFY(!isShown(main.findByViewKey(u"connection-failure-inquiry-button"_qs)));
        QVERIFY(!isShown(main.findByViewKey(u"connection-general-inquiry-button"_qs)));
    }

    // Sends the same question three times: once into a timeout, once to a service that does not
    // record it, and once with success. Until the last one the dialog and the typed text must
    // survive.
    void unrecordedOrTimedOutInquiryStaysOpen()
    {
        timings().homeInquiryOp = 300ms;
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        failConnection(main);
        StandinFault slow;
        slow.delay = 3000ms;
        // The delay hits one request and is then used up, so the second try fails for its own
        // reason.
        slow.times = 1;
        m_service->setFault(u"api_session.php:home_inquiry_login"_qs, slow);

        click(control(main, u"connection-general-inquiry-button"_qs));
        QTRY_VERIFY(controller->inquiry()->dialogOpen());
        QQuickItem *question = control(main, u"customer-inquiry-question-input"_qs);
        QTRY_VERIFY(question && question->isVisible());
        QCOMPARE(question->property("text").toString(), QString());
        click(control(main, u"customer-inquiry-send-button"_qs));
        // An empty question is refused before sending, which leaves the slow reply for the first
        // real attempt.
        QTRY_COMPARE(textOf(main, u"customer-inquiry-error"_qs), u"질문내용을 입력해 주세요."_qs);

        // What the member types answers the complaint: it goes at once.
        typeInto(question, u"when"_qs);
        QTRY_VERIFY(!isShown(main.findByViewKey(u"customer-inquiry-error"_qs)));
        QCOMPARE(controller->inquiry()->error(), QString());
        click(control(main, u"customer-inquiry-send-button"_qs));
        const QString failed = u"문의 전송에 실패했습니다. 잠시 후 다시 보내 주세요."_qs;
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"customer-inquiry-error"_qs), failed, 5000);
        QVERIFY(controller->inquiry()->dialogOpen());

        // The service now replies in time but keeps no inquiry. The launcher must treat that as a
        // failure too, or the question would be lost unnoticed.
        m_service->inquiryBook()->recording = false;
        click(control(main, u"customer-inquiry-send-button"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->inquiry()->sending(), 5000);
        QCOMPARE(textOf(main, u"customer-inquiry-error"_qs), failed);
        QCOMPARE(question->property("text").toString(), u"when"_qs);
        QVERIFY(controller->inquiry()->dialogOpen());
        // The inquiry button stays too, as it disappears after a successful sending.
        QVERIFY(isShown(main.findByViewKey(u"connection-general-inquiry-button"_qs)));

        m_service->inquiryBook()->recording = true;
        click(control(main, u"customer-inquiry-send-button"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->inquiry()->dialogOpen(), 5000);
        // One entry after three attempts: neither failed try may have left an inquiry behind.
        QCOMPARE(m_service->inquiryBook()->inquiries().size(), 1);
        QCOMPARE(m_service->inquiryBook()->inquiries().constFirst().value(u"inquiry_category"_qs),
                 u"일반질문"_qs);
        QCOMPARE(lastEntryOf(u"CUSTOMER_INQUIRY"_qs)->title, u"고객 일반문의 접수"_qs);
        QTRY_VERIFY(isShown(main.findByViewKey(u"customer-inquiry-submitted-notice"_qs)));
    }

    void signUpPasswordEyeAndCancelSendNothing()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        openSignUp(main);
        QQuickItem *password = control(main, u"registration-field-password"_qs);
        QQuickItem *confirmation = control(main, u"registration-field-password-confirm"_qs);
        typeInto(password, u"pass1234"_qs);
        // The hidden mode is remembered as it is found, so the test need not know its number.
        const int hidden = password->property("echoMode").toInt();

        // The eye shows both passwords, and hides them again.
        click(control(main, u"registration-password-eye"_qs));
        QTRY_VERIFY(controller->signUp()->passwordsShown());
        QVERIFY(password->property("echoMode").toInt() != hidden);
        QCOMPARE(confirmation->property("echoMode"), password->property("echoMode"));
        click(control(main, u"registration-password-eye"_qs));
        QTRY_COMPARE(password->property("echoMode").toInt(), hidden);
        // Switching the display must not touch the entry itself.
        QCOMPARE(password->property("text").toString(), u"pass1234"_qs);

        // The form is completed and the consent given, so that cancelling is the sole reason why
        // nothing is sent.
        fillSignUp(main, u"newbie04"_qs);
        click(control(main, u"registration-agreement"_qs));
        click(control(main, u"registration-cancel-button"_qs));
        QTRY_VERIFY(!controller->signUp()->isOpen());
        QVERIFY(!main.findByViewKey(u"registration-page"_qs));
        QVERIFY(m_service->accountSite()->requestsOf(u"api_register.php"_qs).isEmpty());
        QVERIFY(!m_service->state().member(u"newbie04"_qs));
    }

    // Backs out twice, first from the confirmation and then from the page, and checks after both
    // that no order went out.
    void chargeCancelAndBackPlaceNoOrder()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        logIn(main);
        pressOnceDrawn(main, u"caption-charge-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"charge-offer-content"_qs)), 5000);
        click(control(main, u"charge-product-1"_qs));
        QTRY_COMPARE(controller->charge()->selectedProduct(), 1);
        // Remembers the label, to compare it once the confirmation has been cancelled.
        const QString chosen = textOf(main, u"charge-selected-product"_qs);
        click(control(main, u"charge-order-button"_qs));
        QTRY_VERIFY(controller->charge()->confirmOpen());
        QQuickItem *cancel = control(main, u"charge-confirm-cancel-button"_qs);
        QTRY_VERIFY(cancel && cancel->isVisible());

        click(cancel);
        QTRY_VERIFY(!controller->charge()->confirmOpen());
        QVERIFY(controller->charge()->isOpen());
        QVERIFY(isShown(main.findByViewKey(u"charge-offer-content"_qs)));
        // The choice stays for a second try.
        QCOMPARE(textOf(main, u"charge-selected-product"_qs), chosen);
        QCOMPARE(controller->charge()->selectedProduct(), 1);

        click(control(main, u"charge-caption-back-button"_qs));
        QTRY_VERIFY(!controller->charge()->isOpen());
        QVERIFY(!main.findByViewKey(u"time-credit-screen"_qs));
        QVERIFY(m_service->accountSite()->orders().isEmpty());
        QVERIFY(m_service->accountSite()->requestsOf(u"api_charge_request.php"_qs).isEmpty());
        // Going back returns the member to the view held since the login, without logging out.
        QCOMPARE(controller->viewIndex(), 1);
    }

    void inquiryCancelSendsNothingAndCanBeAskedAgain()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        failConnection(main);
        click(control(main, u"connection-failure-inquiry-button"_qs));
        QTRY_VERIFY(controller->inquiry()->dialogOpen());
        QQuickItem *question = control(main, u"customer-inquiry-question-input"_qs);
        QTRY_VERIFY(question && question->isVisible());
        // The ledger may hold an older inquiry entry or none, so the state before the cancel is
        // kept and compared instead of expecting an empty ledger.
        const std::optional<SessionEvent> before = lastEntryOf(u"CUSTOMER_INQUIRY"_qs);

        click(control(main, u"customer-inquiry-cancel-button"_qs));
        QTRY_VERIFY(!controller->inquiry()->dialogOpen());
        // There is no event to wait for when nothing should happen. The pause gives a request sent
        // by mistake time to arrive before the check.
        QTest::qWait(300);
        QVERIFY(m_service->inquiryBook()->inquiries().isEmpty());
        const std::optional<SessionEvent> after = lastEntryOf(u"CUSTOMER_INQUIRY"_qs);
        QCOMPARE(after.has_value(), before.has_value());
        if (after)
            QCOMPARE(after->sequence, before->sequence);
        QVERIFY(!isShown(main.findByViewKey(u"customer-inquiry-submitted-notice"_qs)));
        QVERIFY(isShown(main.findByViewKey(u"connection-failure-inquiry-button"_qs)));

        // A cancelled inquiry does not count as submitted: the button stays and must open the
        // dialog a second time.
        click(control(main, u"connection-failure-inquiry-button"_qs));
        QTRY_VERIFY(controller->inquiry()->dialogOpen());
    }
};

QTEST_MAIN(TestAccountPages)
#include "tst_accountpages.moc"
