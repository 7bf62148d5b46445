#include "account/chargebinding.h"
#include "account/inquirybinding.h"
#include "common/timings.h"
#include "connectorfolder.h"
#include "continuity/handoffbinding.h"
#include "controller/endreservationbinding.h"
#include "controller/exitconfirmationbinding.h"
#include "controller/launchercontroller.h"
#include "controller/notificationlistmodel.h"
#include "controller/notifier.h"
#include "engine/enginesupervisor.h"
#include "qmltestsupport.h"
#include "scopeduserfolder.h"
#include "seat/waitqueue.h"
#include "standinfixture.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Chooses the path in open() and the checks in escapeAnswersNo(). A new value needs a case in both
// switches and a row in escapeAnswersNo_data(); without a case in open(), no dialog is brought up
// and the wait there runs out after 10 seconds.
enum class Dialog
{
    programExit,
    endConnection,
    endReservation,
    endReservationCancel,
    queueCancel,
    handoffConfirm,
    handoffCode,
    inquiry,
    chargeConfirm,
    browserChoice,
    timedMessage
};

// The count means something only as a difference: the test takes it with the message open and
// expects one less after Escape, for example 1 and then 0.
int timedMessageCount(LauncherController *controller)
{
    return controller->notifier()->timedMessages()->rowCount();
}

} // namespace

// QTest::addColumn and QFETCH carry the enum by its metatype, and the macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Dialog)

// Every modal dialog through the real window holds the keyboard: Escape gives its no (or
// cancel) answer, with the stand-in's record showing that nothing was sent; Enter gives
// its default answer.
class TestDialogKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinFixture> m_service;
    // Optional, so that init() can build a new one for each row and cleanup() can end it at a
    // chosen moment, after the other members.
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;
    std::optional<ScopedUserFolder> m_userFolder;

    // Called from the test body and not from init(), since the state depends on the row. The parts
    // are the sum of what the rows need. The state is moved in, so later changes go through
    // m_service->state().
    void serve(StandinState state)
    {
        m_service = std::make_unique<StandinFixture>(
            std::move(state), StandinPart::seat | StandinPart::waitQueue |
                                  StandinPart::accountSite | StandinPart::inquiries |
                                  StandinPart::handoffs | StandinPart::parking);
    }

    // The key goes to the window, not to the dialog's item, so it reaches the dialog only if the
    // dialog really holds the focus.
    static void escape(const LoadedMainWindow &main)
    {
        QTest::keyClick(main.window(), Qt::Key_Escape);
    }

    // Key_Return is the main Enter key; the one on the number pad is Key_Enter and is not tried
    // here.
    static void enter(const LoadedMainWindow &main)
    {
        QTest::keyClick(main.window(), Qt::Key_Return);
    }

    // Opens the dialog of the row and checks that it holds the keyboard.
    void open(const LoadedMainWindow &main, Dialog dialog, const QString &dialogKey)
    {
        LauncherController *controller = controllerOf(main);
        switch (dialog) {
        case Dialog::programExit:
            waitUntilLoginReady(main);
            press(main, u"caption-close-button"_qs);
            break;
        // The same caption button and the same dialog key as for programExit, but pressed while a
        // session is being billed, so the "no" has a running connection to keep.
        case Dialog::endConnection:
            QVERIFY(!reachBilling(main, m_connector->engine()).isEmpty());
            QTRY_VERIFY(controller->isCloseEnabled());
            press(main, u"caption-close-button"_qs);
            break;
        // Both rows begin by opening the reservation dialog. The first stops there; the second has
        // to complete a reservation, since there must be one before its cancel question can be
        // asked.
        case Dialog::endReservation:
        case Dialog::endReservationCancel:
            QVERIFY(!reachBilling(main, m_connector->engine()).isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(main.findByViewKey(u"connected-end-reservation-set"_qs)
                                         ->property("hasAction")
                                         .toBool(),
                                     5000);
            press(main, u"connected-end-reservation-set"_qs);
            if (dialog == Dialog::endReservation)
                break;
            // Enter takes the default answer at both steps: two hours from now, confirmed.
            QTRY_VERIFY(isShown(main.findByViewKey(u"session-end-reservation-next"_qs)));
            enter(main);
            QTRY_VERIFY(isShown(main.findByViewKey(u"session-end-reservation-confirm"_qs)));
            enter(main);
            QTRY_VERIFY(!controller->endReservation()->isDialogOpen());
            // A closed dialog does not yet show that the service heard the request. The test waits
            // for the one recorded request and then for the cancel entry to gain its action before
            // pressing it.
            QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"end_reservation_set"_qs).size(), 1,
                                      5000);
            QTRY_VERIFY_WITH_TIMEOUT(main.findByViewKey(u"connected-end-reservation-cancel"_qs)
                                         ->property("hasAction")
                                         .toBool(),
                                     5000);
            press(main, u"connected-end-reservation-cancel"_qs);
            break;
        case Dialog::queueCancel:
            // logIn() is not given the engine, unlike reachBilling() and logInAndConnect(), so the
            // seat gets its supervisor here.
            controller->seat()->useSupervisor(m_connector->engine());
            logIn(main);
            press(main, u"login-lobby-remote-button"_qs);
            press(main, u"wait-queue-cancel-button"_qs, 10000);
            break;
        case Dialog::handoffConfirm:
        case Dialog::handoffCode:
            // A seat is already running before the login form is sent, and that leads to the
            // hand-over question without a further press. The code row answers yes to reach the
            // next dialog.
            QVERIFY(startDemoSeat());
            controller->seat()->useSupervisor(m_connector->engine());
            submitLoginForm(main);
            if (dialog == Dialog::handoffCode) {
                press(main, u"handoff-confirm-yes-button"_qs, 10000);
                QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"handoff-otp-field"_qs)),
                                         10000);
            }
            break;
        case Dialog::inquiry:
            // The refusal has to be set up before connecting, as it is the failed start that
            // brings up the button for the inquiry.
            m_service->state().refuseNext(u"start"_qs, u"NO_FREE_SEAT"_qs);
            logInAndConnect(main, m_connector->engine());
            press(main, u"connection-failure-inquiry-button"_qs, 10000);
            break;
        case Dialog::chargeConfirm:
            logIn(main);
            press(main, u"caption-charge-button"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"charge-offer-content"_qs)), 5000);
            // Choosing a product makes the order button ask for confirmation; the timedMessage row
            // presses the same button without a choice and gets a message instead.
            press(main, u"charge-product-0"_qs);
            press(main, u"charge-order-button"_qs);
            break;
        case Dialog::browserChoice:
            waitUntilLoginReady(main);
            click(sidebarEntries(main.window()).at(4));
            press(main, u"support-homepage-button"_qs);
            break;
        case Dialog::timedMessage:
            logIn(main);
            press(main, u"caption-charge-button"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"charge-offer-content"_qs)), 5000);
            press(main, u"charge-order-button"_qs); // no product chosen yet
            break;
        }
        // A failed check in a helper leaves only that helper, so the failure has to be asked for
        // here; otherwise the wait below would add a second, misleading one.
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2_WITH_TIMEOUT(main.findByViewKey(dialogKey) &&
                                      main.findByViewKey(dialogKey)->property("opened").toBool(),
                                  qPrintable(dialogKey), 10000);
        // The keyboard is inside the dialog, not on the page behind it.
        QQuickItem *popupItem =
            main.findByViewKey(dialogKey)->property("contentItem").value<QQuickItem *>();
        QVERIFY(popupItem);
        bool inside = false;
        // Climbs from the focused item through its parents until the popup's content item is met.
        // With no focused item the loop does not run and the check fails.
        for (QQuickItem *item = main.window()->activeFocusItem(); item; item = item->parentItem())
            inside = inside || item == popupItem;
        QVERIFY2(inside, qPrintable(dialogKey));
        saveScreenshot(main.window(), u"dialog-"_qs + dialogKey + u".png"_qs);
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();
        m_timings.emplace();
        useRoadTimings();
        // Set after useRoadTimings(), so that this value stands whatever that call put there.
        timings().waitQueuePollSecond = 20ms;
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
        m_userFolder.emplace();
    }

    // The timings go last, so the connector, the service and the user folder are taken down while
    // they still apply.
    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_userFolder.reset();
        m_timings.reset();
    }

    // The two exit rows share one dialog key; the Dialog value tells them apart.
    void escapeAnswersNo_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QString>("dialogKey");
        QTest::newRow("program exit") << Dialog::programExit << u"exit-confirmation-dialog"_qs;
        QTest::newRow("end connection") << Dialog::endConnection << u"exit-confirmation-dialog"_qs;
        QTest::newRow("end reservation")
            << Dialog::endReservation << u"session-end-reservation-dialog"_qs;
        QTest::newRow("end reservation cancel")
            << Dialog::endReservationCancel << u"session-end-reservation-cancel-dialog"_qs;
        QTest::newRow("queue cancel") << Dialog::queueCancel << u"wait-queue-cancel-dialog"_qs;
        QTest::newRow("hand-over") << Dialog::handoffConfirm << u"handoff-confirm-dialog"_qs;
        QTest::newRow("hand-over code") << Dialog::handoffCode << u"handoff-otp-dialog"_qs;
        QTest::newRow("inquiry") << Dialog::inquiry << u"customer-inquiry-dialog"_qs;
        QTest::newRow("charge") << Dialog::chargeConfirm << u"charge-confirm-dialog"_qs;
        QTest::newRow("browser choice") << Dialog::browserChoice << u"browser-choice-dialog"_qs;
        QTest::newRow("timed message") << Dialog::timedMessage << u"timed-message"_qs;
    }

    void escapeAnswersNo()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QString, dialogKey);
        StandinState state = demoState();
        if (dialog == Dialog::queueCancel) {
            // One seat, and someone sits at it: the member waits in the queue.
            state.seats().resize(1);
            state.seats()[0].free = false;
        }
        serve(std::move(state));
        // A local, so the window is gone before cleanup() drops the connector and the service,
        // even when a check returns early.
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        open(main, dialog, dialogKey);
        // A failed check in open() returns from open() alone; without this, Escape would be sent
        // to a dialog that never came up.
        if (QTest::currentTestFailed())
            return;
        const int timedBefore = timedMessageCount(controller);

        escape(main);
        // The popup may either vanish or stay with "opened" false; both count as closed, and the
        // null test comes first to guard the property read.
        QTRY_VERIFY2(!main.findByViewKey(dialogKey) ||
                         !main.findByViewKey(dialogKey)->property("opened").toBool(),
                     qPrintable(dialogKey));

        switch (dialog) {
        case Dialog::programExit:
        case Dialog::endConnection:
            QVERIFY(!controller->exitConfirmation()->isOpen());
            QVERIFY(main.window()->isVisible());
            QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
            break;
        case Dialog::endReservation:
            QVERIFY(!controller->endReservation()->isDialogOpen());
            QVERIFY(m_service->requestsOf(u"end_reservation_set"_qs).isEmpty());
            break;
        case Dialog::endReservationCancel:
            QVERIFY(!controller->endReservation()->isCancelQuestionOpen());
            // Opening this dialog already sent one end_reservation_set, so the check is on the
            // cancel request alone, and the reservation must live on at the service and in the
            // launcher.
            QVERIFY(m_service->requestsOf(u"end_reservation_cancel"_qs).isEmpty());
            QVERIFY(m_service->onlySeatSession()->reservationActive);
            QVERIFY(controller->endReservation()->hasReservation());
            break;
        case Dialog::queueCancel:
            QVERIFY(m_service->requestsOf(u"cancel"_qs).isEmpty());
            QVERIFY(controller->waitQueue()->isActive());
            break;
        case Dialog::handoffConfirm:
            // The toast says that the remote PC on the other computer is kept. filter() matches
            // part of a text, so a longer toast passes too.
            QTRY_VERIFY_WITH_TIMEOUT(!toastTexts(controller)
                                          .filter(u"다른 컴퓨터의 원격 PC는 그대로 유지합니다."_qs)
                                          .isEmpty(),
                                     5000);
            QVERIFY(!controller->handoff()->isCodeOpen());
            break;
        case Dialog::handoffCode:
            QTRY_VERIFY_WITH_TIMEOUT(!toastTexts(controller)
                                          .filter(u"장치 이어하기 인증을 잠시 중단했습니다."_qs)
                                          .isEmpty(),
                                     5000);
            QVERIFY(!controller->seat()->hasSession());
            break;
        case Dialog::inquiry:
            QVERIFY(!controller->inquiry()->dialogOpen());
            QVERIFY(m_service->requestsOf(u"home_inquiry_login"_qs).isEmpty());
            QVERIFY(isShown(main.findByViewKey(u"connection-failure-inquiry-button"_qs)));
            break;
        case Dialog::chargeConfirm:
            QVERIFY(!controller->charge()->confirmOpen());
            // Escape closes the question but leaves the charge page and its chosen product, which
            // is why the order button can be pressed again below without choosing anew.
            QVERIFY(controller->charge()->isOpen());
            QVERIFY(m_service->accountSite()->requestsOf(u"api_charge_request.php"_qs).isEmpty());
            // Enter takes its default answer: the order is placed.
            press(main, u"charge-order-button"_qs);
            QTRY_VERIFY(main.findByViewKey(dialogKey)->property("opened").toBool());
            enter(main);
            // No charge request was recorded after Escape, so this single order comes from Enter.
            QTRY_COMPARE_WITH_TIMEOUT(m_service->accountSite()->orders().size(), qsizetype(1),
                                      5000);
            break;
        case Dialog::browserChoice:
            QVERIFY(isShown(main.findByViewKey(u"support-homepage-button"_qs)));
            break;
        case Dialog::timedMessage:
            QTRY_COMPARE(timedMessageCount(controller), timedBefore - 1);
            break;
        }
        // Escape leaves a running connection alone, so rows that started the connector stop it
        // here; in the others there is no process.
        if (m_connector->engine()->process())
            stopConnector(controller, m_connector->engine());
    }
};

QTEST_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
