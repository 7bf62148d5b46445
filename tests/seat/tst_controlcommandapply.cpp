#include "common/timings.h"
#include "fakeseatshell.h"
#include "seat/controlcommandapply.h"
#include "seat/seatstart.h"
#include "standinfixture.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

using Acks = QList<std::pair<QString, QString>>;

ControlCommand terminate()
{
    ControlCommand command;
    command.commandId = u"admin-kick-0001"_qs;
    command.action = u"terminate_session"_qs;
    command.resultCode = 9;
    command.detailCode = u"ADMIN_REQUEST"_qs;
    command.reason = u"관리자에 의해 접속이 종료되었습니다."_qs;
    return command;
}

} // namespace

// What a pushed command does to the seat session and what the service hears back, with
// the seat session's shell a fake and the service the stand-in.
class TestControlCommandApply : public QObject
{
    Q_OBJECT

private:
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<StandinFixture> m_service;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeSeatShell> m_shell;
    std::shared_ptr<ServiceSession> m_session;

    StandinSeatSession *record()
    {
        return m_service->state().seatSession(m_session->sessionKey.value_or(QString()));
    }

private Q_SLOTS:
    void initTestCase() { waitForTask(getClientMacAddress()); }

    void init()
    {
        m_timings.emplace();
        timings().controlAckRetryPause = 10ms;
        m_service = std::make_unique<StandinFixture>(oneSeatState(), StandinPart::seat);
        m_folder = std::make_unique<QTemporaryDir>();
        m_shell = std::make_unique<FakeSeatShell>(m_folder->path());
        m_session = startDemoSeat();
        QVERIFY(m_session);
        setLiveSession(m_shell->seat.currentSession(), m_session);
    }

    void cleanup()
    {
        m_shell.reset();
        m_session.reset();
        m_service.reset();
        m_folder.reset();
        m_timings.reset();
    }

    // The live session ends as the service's own end, and the service hears "received"
    // before "applied".
    void terminateEndsTheLiveSessionAndAcknowledgesTwice()
    {
        waitForTask(applyControlCommand(&m_shell->seat, m_session, terminate()));
        QVERIFY(!m_shell->seat.currentSession().session);
        QVERIFY(m_shell->seat.connectionScreen().serverEndedNotice);
        QCOMPARE(m_session->resultCode, std::optional(9));
        QCOMPARE(m_session->detailCode, u"ADMIN_REQUEST"_qs);
        QCOMPARE(record()->controlAcks, (Acks{{u"admin-kick-0001"_qs, u"received"_qs},
                                              {u"admin-kick-0001"_qs, u"applied"_qs}}));
    }

    // A command for a session that is no longer the live one changes nothing and gets
    // no answer.
    void terminateForAnotherSessionIsIgnored()
    {
        auto other = std::make_shared<ServiceSession>(*m_session);
        waitForTask(applyControlCommand(&m_shell->seat, other, terminate()));
        QCOMPARE(m_shell->seat.currentSession().session, m_session);
        QVERIFY(!m_shell->seat.connectionScreen().serverEndedNotice);
        QVERIFY(record()->controlAcks.isEmpty());
    }

    // The session was already ended by the service before the command was handled: it
    // is not let go a second time by this command, so "applied" is not claimed.
    void terminateThatEndsNothingIsNotApplied()
    {
        m_shell->seat.currentSession().serverEnded = true;
        waitForTask(applyControlCommand(&m_shell->seat, m_session, terminate()));
        QCOMPARE(record()->controlAcks, (Acks{{u"admin-kick-0001"_qs, u"received"_qs}}));
    }
};

QTEST_MAIN(TestControlCommandApply)
#include "tst_controlcommandapply.moc"
