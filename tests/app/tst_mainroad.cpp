/*
 * Takes a member from login to a billed remote session, and to a refused seat, by working the real
 * window and then reading the labels, the controller and the event ledger. init() sets up timings,
 * service and connector in that order and cleanup() undoes them in reverse. What a test needs from
 * the service, such as faster minutes or a refusal, is set on its state before the window is
 * loaded.
 */
#include "common/timings.h"
#include "connectorfolder.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "service/memberprofile.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Keeps the ledger's order and leaves out the entry numbered from itself: with from at 12, the
// first one taken is 13.
QStringList categoriesSince(qint64 from)
{
    QStringList categories;
    for (const SessionEvent &event : ledgerEntries()) {
        if (event.sequence > from)
            categories << event.category;
    }
    return categories;
}

} // namespace

// The member's main road through the real window: the stand-in service over HTTPS and
// the real stand-in connector beside the launcher.
class TestMainRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    // Optional so that the scope can begin and end with each test instead of lasting as long as
    // the test object.
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();

        // Opened before useRoadTimings() changes anything, so that those changes fall inside the
        // scope that cleanup() closes.
        m_timings.emplace();
        useRoadTimings();
        m_service =
            std::make_unique<test::StandinFixture>(test::demoState(), test::StandinPart::seat);
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
    }

    void connectReachesBillingAndTheMinutesRunDown()
    {
        m_service->state().setMinutesPerSecond(60.0);
        // Taken before the window loads, so the login's own events count and those of earlier
        // tests do not.
        const qint64 from = lastLedgerSequence();
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInAndConnect(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);

        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  15000);
        QCOMPARE(textOf(main, u"connection-status-title"_qs), u"원격 화면 연결 완료"_qs);
        QVERIFY(m_connector->engine()->process());
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->billedTime().stopwatch.isValid(), 15000);

        // Heartbeats carry the service's count down into the member's minutes.
        QTRY_VERIFY_WITH_TIMEOUT(controller->member().remainingMinutes <= 597, 15000);
        // The account card counts from the billed clock once billing started.
        QVERIFY(controller->remainingTime().clockRunning);
        QCOMPARE(controller->viewIndex(), 2);

        const QStringList categories = categoriesSince(from);
        // Starting at -1 lets the first category match at index 0.
        qsizetype at = -1;
        for (const QString &category : {u"AUTH"_qs, u"CONNECT"_qs, u"ALLOCATE"_qs, u"ENGINE"_qs,
                                        u"VIDEO"_qs, u"BILLING"_qs}) {
            // Looks for each category after the previous match, so others may lie between but the
            // order must hold. In AUTH, CONNECT, CONNECT, ALLOCATE the matches are 0, 1 and 3. A
            // missing category gives -1, which is never greater than at, and the check fails.
            const qsizetype next = categories.indexOf(category, at + 1);
            QVERIFY2(next > at, qPrintable(category + u": "_qs + categories.join(u' ')));
            at = next;
        }
        // Done while the window and its controller still exist; cleanup() removes the connector
        // folder only afterwards.
        stopConnector(controller, m_connector->engine());
    }

    void seatRefusalShowsItsMessageAndCode()
    {
        // Armed before connecting, so the start request made on the way meets the refusal.
        m_service->state().refuseNext(u"start"_qs, u"NO_FREE_SEAT"_qs);
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInAndConnect(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);

        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"ERROR 155"_qs,
                                  10000);
        const QString message = textOf(main, u"connection-message"_qs);
        QVERIFY2(message.contains(u"좌석이 없습니다"_qs), qPrintable(message));
        QVERIFY(isShown(main.findByViewKey(u"connection-message"_qs)));
        // The refusal must stop the road before the connector is launched, so no process may
        // exist.
        QVERIFY(!m_connector->engine()->process());
        QCOMPARE(controller->viewIndex(), 2);
    }
};

QTEST_MAIN(TestMainRoad)
#include "tst_mainroad.moc"
