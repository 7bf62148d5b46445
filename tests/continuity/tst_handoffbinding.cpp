/*
 * Answers the take-over questions of the handoff binding as a member would and checks what the
 * waiting task returns, then checks which records on disk reach the connect blockers. The binding
 * is built from a real Continuity and fakes of the seat and shell. The dialog tests schedule an
 * act on a timer and then wait for the question's task, during which the timer fires. LOCALAPPDATA
 * points to a temporary folder while a test runs, so records do not mix with those of the real
 * user.
 */
#include "common/randomkeys.h"
#include "continuity/continuity.h"
#include "continuity/handoffbinding.h"
#include "continuity/pendinghandoffrecord.h"
#include "fakeseatshell.h"
#include "fakeshellport.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kavnir;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

const QString member = u"member01"_qs;

// What the member does while a dialog of the take-over is open.
enum class Act
{
    // This act and typeCode each send a second, contrary answer right after the first, to show
    // that it changes nothing.
    yes,
    no,
    typeCode,
    cancel,
    // This act and the next give no answer at all; they only change the seat's state, and the open
    // question has to end by itself.
    logOut,
    otherMember
};

} // namespace

// Lets the enum travel through the test data table. It specialises a global template, so it must
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Act)

// The take-over's dialogs as the main window shows them, and the seats it holds back;
// the flow is built with fakes of its ports.
class TestHandoffBinding : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_userFolder;
    std::unique_ptr<FakeSeatShell> m_seatShell;
    std::unique_ptr<FakeShellPort> m_shell;
    std::unique_ptr<Continuity> m_continuity;
    std::unique_ptr<HandoffBinding> m_binding;
    int m_resumes = 0;
    QByteArray m_savedLocalAppData;

    HandoffBinding &binding() { return *m_binding; }

    // Acts on the next turn, once the dialog is open, as a click would.
    void actLater(Act act)
    {
        // The binding is the timer's context object, so a pending act is dropped if the binding is
        // destroyed first. The act is captured by value because this function returns before the
        // timer fires.
        QTimer::singleShot(10, m_binding.get(), [this, act] {
            switch (act) {
            case Act::yes:
                binding().answerConfirmation(true);
                binding().answerConfirmation(false);
                break;
            case Act::no:
                binding().answerConfirmation(false);
                break;
            case Act::typeCode:
                binding().answerCode(u"123456"_qs);
                binding().answerCode(QString());
                break;
            case Act::cancel:
                // Cancelling has no call of its own: a code without text stands for it.
                binding().answerCode(QString());
                break;
            case Act::logOut:
                // Changed in the fake without a call to the binding, which has to notice the
                // logout while it waits.
                m_seatShell->loggedIn = false;
                break;
            case Act::otherMember:
                m_seatShell->memberState.memberId = u"member02"_qs;
                break;
            }
        });
    }

private Q_SLOTS:
    // The variable is redirected before Continuity is created, so that its store path is worked
    // out from the temporary folder.
    void init()
    {
        m_savedLocalAppData = qgetenv("LOCALAPPDATA");
        m_userFolder = std::make_unique<QTemporaryDir>();
        qputenv("LOCALAPPDATA", m_userFolder->path().toUtf8());
        m_folder = std::make_unique<QTemporaryDir>();
        m_seatShell = std::make_unique<FakeSeatShell>(m_folder->path());
        m_seatShell->memberState.memberId = member;
        m_shell = std::make_unique<FakeShellPort>();
        m_continuity = std::make_unique<Continuity>();
        m_binding = std::make_unique<HandoffBinding>(
            m_seatShell->seat, *m_continuity, *m_shell, [this] { ++m_resumes; }, nullptr);
    }

    // The binding goes first because it works on the objects destroyed after it. The environment
    // is restored last, once nothing here uses the store.
    void cleanup()
    {
        m_binding.reset();
        m_continuity.reset();
        m_shell.reset();
        m_seatShell.reset();
        m_userFolder.reset();
        // qgetenv gives an empty array for a variable that was not set, so that case is restored
        // by removing it.
        if (m_savedLocalAppData.isEmpty())
            qunsetenv("LOCALAPPDATA");
        else
            qputenv("LOCALAPPDATA", m_savedLocalAppData);
    }

    // Only the yes button answers yes, and only the first answer counts; the window
    // going from the member in any other way is a no.
    void theConfirmationAnswersYesOnlyForYes_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes, then a stray no") << Act::yes << true;
        QTest::newRow("no") << Act::no << false;
        QTest::newRow("logged out") << Act::logOut << false;
        QTest::newRow("another member") << Act::otherMember << false;
    }

    void theConfirmationAnswersYesOnlyForYes()
    {
        QFETCH(Act, act);
        QFETCH(bool, yes);
        // Must come before the wait below, which does not return until the question has been
        // answered.
        actLater(act);
        QCOMPARE(waitForTask(binding().confirmHandoff(u"이 컴퓨터에서 이어하시겠습니까?"_qs)), yes);
        // The dialog must be closed after every outcome, including those where no button was
        // pressed.
        QVERIFY(!binding().isConfirmOpen());
    }

    void theCodeIsAnsweredOnlyByTheSubmittedDigits_data()
    {
        QTest::addColumn<Act>("act");
        // An empty optional means that no code was given, which keeps it apart from a code that is
        // an empty string.
        QTest::addColumn<std::optional<QString>>("code");
        QTest::newRow("typed, then a stray cancel") << Act::typeCode << std::optional(u"123456"_qs);
        QTest::newRow("cancelled") << Act::cancel << std::optional<QString>();
        QTest::newRow("logged out") << Act::logOut << std::optional<QString>();
    }

    void theCodeIsAnsweredOnlyByTheSubmittedDigits()
    {
        QFETCH(Act, act);
        QFETCH(std::optional<QString>, code);
        actLater(act);
        // Five minutes ahead, far longer than the test takes, so a missing code can come only from
        // the act and not from expiry.
        const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(300);
        QCOMPARE(waitForTask(binding().askHandoffOtp(expiry, u"010-****-1234"_qs)), code);
        QVERIFY(!binding().isCodeOpen());
    }

    // The release wait's one button gives the wait up; pressed when no wait shows, it
    // marks nothing for the next one.
    void theReleaseWaitIsCancelledOnlyWhileItShows()
    {
        binding().cancelReleaseWait();
        binding().openReleaseWait(u"기존 컴퓨터에 안전 해제 명령을 전달했습니다."_qs);
        QVERIFY(!binding().releaseWaitCancelled());
        QVERIFY(binding().isReleaseWaitOpen());
        binding().cancelReleaseWait();
        QVERIFY(binding().releaseWaitCancelled());
        QVERIFY(!binding().isReleaseWaitOpen());
        // The first wait's cancellation can still be read after it has closed; opening a new wait
        // has to clear it, or the new one would be given up at once.
        binding().openReleaseWait(u"기존 컴퓨터에 안전 해제 명령을 전달했습니다."_qs);
        QVERIFY(!binding().releaseWaitCancelled());
    }

    // A take-over record on this computer holds new seats back even before this run has
    // looked at it; one that cannot be read does too.
    void aRecordOnDiskHoldsNewSeatsBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("none") << QString() << false << false;
        QTest::newRow("a record") << u"record"_qs << true << false;
        // An unreadable record has no member to name, so the record field stays empty and only the
        // flag reports it.
        QTest::newRow("unreadable") << u"garbage"_qs << false << true;
    }

    void aRecordOnDiskHoldsNewSeatsBack()
    {
        QFETCH(QString, file);
        QFETCH(bool, held);
        QFETCH(bool, unreadable);
        const RecoveryStore &store = m_continuity->store();
        if (file == u"record") {
            // The values are positional, and neighbours such as the two owner tokens and the two
            // event keys have the same source, so a swapped pair would still compile.
            saveHandoffRecord(store,
                              PendingHandoffRecord{member, u"kavnir"_qs,
                                                   store.loadOrCreateDeviceId(), newOwnerToken(),
                                                   newOwnerToken(), newEventKey(), newEventKey(),
                                                   QString(), QDateTime::currentDateTimeUtc()});
        } else if (file == u"garbage") {
            // Nothing has been saved in this case, so the folder may not exist and opening the
            // file would fail.
            QVERIFY(QDir().mkpath(QFileInfo(store.handoffArtifactPath()).absolutePath()));
            // Local to this branch, so the file is flushed and closed before the blockers are read
            // from it.
            QFile broken(store.handoffArtifactPath());
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a protected record");
        }
        ConnectBlockers blockers;
        // Asked without running any check first, so the answer has to come from the disk.
        binding().addConnectBlockers(blockers);
        QCOMPARE(blockers.handoverRecord.has_value(), held);
        if (held)
            QCOMPARE(blockers.handoverRecord->userId, member);
        // Compared in every row, so a readable record must not raise the flag either.
        QCOMPARE(blockers.handoverRecordUnreadable, unreadable);
        QVERIFY(!blockers.handoverCheckRunning);
    }
};

QTEST_GUILESS_MAIN(TestHandoffBinding)
#include "tst_handoffbinding.moc"
