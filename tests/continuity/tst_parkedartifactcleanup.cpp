/*
 * Exercises what becomes of the parked ticket file once a session has ended. A slot builds a
 * ContinuityState, in most cases over a store in a fresh temporary folder, sets the ticket or
 * flags that select one path through cleanUpParkedArtifactAfterEnd, and then checks the answer,
 * the file, the state and the refresh counter. True goes with no parked file being left, false
 * with one that is still there. The helpers take their folder from m_dir, so init has to run
 * before them.
 */
#include "continuity/parkedartifactcleanup.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;

namespace {

const QString endedKey = u"0f3e2d1c-0000-4000-8000-00000000abcd"_qs;
// Differs from endedKey in the last four digits only, so a comparison of less than the whole key
// would confuse the two.
const QString otherKey = u"0f3e2d1c-0000-4000-8000-00000000ffff"_qs;

// Compared literally with parkedStatusText, so wording and line breaks must change here and in the
// tested code together.
const QString unreadableText =
    u"이 PC에 원격 사용 복구 정보 파일이 있지만 읽을 수 없습니다.\n원격 PC와 과금 상태를 "
    u"확인할 수 있어야 새 접속을 시작할 수 있습니다.\n복구 정보 확인을 다시 시도해 주세요."_qs;
const QString cleanUpFailedText = u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 "
                                  u"못했습니다.\n새 접속을 시작하지 않았으니 잠시 후 다시 시도해 "
                                  u"주세요."_qs;

// Fills just the state and the key that the clean-up matches on. Such a ticket has no user id and
// would fail isParkedTicketValid, so it cannot be saved through saveParkedTicket.
ParkedSessionTicket ticketOf(const QString &sessionKey)
{
    ParkedSessionTicket ticket;
    ticket.state = ParkedSessionTicketState::parked;
    ticket.sessionKey = sessionKey;
    return ticket;
}

} // namespace

class TstParkedArtifactCleanup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder, so
        // no file leaks into the next test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_refreshes = 0;
    }

    void nothingParkedAnswersTrueWithoutOpeningTheStore()
    {
        ContinuityState state;
        QVERIFY(cleanUpParkedArtifactAfterEnd(state, endedKey, refresh()));
        // The store is still empty here, so parkedPath, which dereferences it, must not be called
        // in this slot.
        QVERIFY(!state.recoveryStore.has_value());
        QCOMPARE(m_refreshes, 0);
    }

    void unreadableFileIsNeverDeleted()
    {
        ContinuityState state = stateWithParkedFile();
        state.parkedArtifactUnreadable = true;
        // The ticket names the ended session, which would normally lead to deletion; the
        // unreadable flag has to win over that match.
        state.parkedTicket = ticketOf(endedKey);

        QVERIFY(!cleanUpParkedArtifactAfterEnd(state, endedKey, refresh()));
        QVERIFY(QFileInfo::exists(parkedPath(state)));
        QVERIFY(state.recoveryCleanUpOutstanding);
        QVERIFY(state.parkedArtifactUnreadable);
        QCOMPARE(state.parkedStatusText, unreadableText);
        QVERIFY(state.parkedTicket.has_value());
    }

    void outstandingCleanUpDeletesAgain()
    {
        ContinuityState state = stateWithParkedFile();
        state.recoveryCleanUpOutstanding = true;

        // A repeated clean-up needs neither a session key nor a ticket: the outstanding flag alone
        // is enough to delete the file.
        QVERIFY(cleanUpParkedArtifactAfterEnd(state, std::nullopt, refresh()));
        QVERIFY(!QFileInfo::exists(parkedPath(state)));
        QVERIFY(!state.recoveryCleanUpOutstanding);
    }

    void outstandingCleanUpThatFailsStaysOutstanding()
    {
        ContinuityState state = stateWithUndeletableParkedFile();
        state.recoveryCleanUpOutstanding = true;

        QVERIFY(!cleanUpParkedArtifactAfterEnd(state, endedKey, refresh()));
        QVERIFY(state.recoveryCleanUpOutstanding);
        QVERIFY(QFileInfo::exists(parkedPath(state)));
    }

    void ticketOfTheEndedSessionIsRemoved()
    {
        ContinuityState state = stateWithParkedFile();
        state.parkedTicket = ticketOf(endedKey);
        // These fields get values other than their defaults, so the checks after the call prove
        // that each was reset.
        state.parkedLobby = true;
        state.resumeRecovery = true;
        state.resumedSessionAwaitingConfirmation = true;
        state.parkedExpiry = QDateTime::currentDateTimeUtc();
        state.parkedStatusText = u"보존 중"_qs;

        QVERIFY(cleanUpParkedArtifactAfterEnd(state, endedKey, refresh()));
        QVERIFY(!QFileInfo::exists(parkedPath(state)));
        QVERIFY(!state.parkedTicket.has_value());
        QVERIFY(!state.parkedLobby);
        QVERIFY(!state.resumeRecovery);
        QVERIFY(!state.resumedSessionAwaitingConfirmation);
        QVERIFY(!state.parkedExpiry.has_value());
        QCOMPARE(state.parkedStatusText, QString());
        QVERIFY(!state.recoveryCleanUpOutstanding);
        QCOMPARE(m_refreshes, 1);
    }

    void failedRemovalKeepsTheTicketAndBlocks()
    {
        ContinuityState state = stateWithUndeletableParkedFile();
        state.parkedTicket = ticketOf(endedKey);
        state.parkedLobby = true;

        QVERIFY(!cleanUpParkedArtifactAfterEnd(state, endedKey, refresh()));
        QVERIFY(state.parkedTicket.has_value());
        QVERIFY(QFileInfo::exists(parkedPath(state)));
        QVERIFY(state.recoveryCleanUpOutstanding);
        // The lobby flag goes even though ticket and file stay; from here the outstanding flag
        // carries the need for another attempt.
        QVERIFY(!state.parkedLobby);
        QCOMPARE(state.parkedStatusText, cleanUpFailedText);
        QCOMPARE(m_refreshes, 1);
    }

    void ticketOfAnotherSessionIsKept_data()
    {
        QTest::addColumn<std::optional<QString>>("ended");
        QTest::newRow("other session") << std::optional<QString>(otherKey);
        // An end without a session key must not be taken as a match for whatever ticket is parked.
        QTest::newRow("no session key") << std::optional<QString>();
    }

    void ticketOfAnotherSessionIsKept()
    {
        QFETCH(std::optional<QString>, ended);
        ContinuityState state = stateWithParkedFile();
        state.parkedTicket = ticketOf(endedKey);
        state.parkedLobby = true;

        QVERIFY(!cleanUpParkedArtifactAfterEnd(state, ended, refresh()));
        QVERIFY(QFileInfo::exists(parkedPath(state)));
        QVERIFY(state.parkedTicket.has_value());
        QVERIFY(state.parkedLobby);
        // Leaving another session's ticket alone is no failed clean-up, so nothing is marked
        // outstanding, unlike with an unreadable file.
        QVERIFY(!state.recoveryCleanUpOutstanding);
    }

private:
    // The callback captures this and counts its calls, so it must not outlive the test object.
    std::function<void()> refresh()
    {
        return [this] {
            ++m_refreshes;
        };
    }

    ContinuityState stateWithParkedFile() const
    {
        ContinuityState state;
        state.recoveryStore.emplace(m_dir->path());
        OrderedJsonObject object;
        // Two keys do not make a full ticket. That is enough because the slots set
        // state.parkedTicket by hand instead of reading it from this file.
        object.insert(u"v"_qs, 1).insert(u"session_key"_qs, endedKey);
        state.recoveryStore->writeProtectedArtifact(state.recoveryStore->parkedArtifactPath(),
                                                    object);
        return state;
    }

    // A non-empty folder where the ticket file lies cannot be removed as a file.
    ContinuityState stateWithUndeletableParkedFile() const
    {
        ContinuityState state;
        state.recoveryStore.emplace(m_dir->path());
        // QFileInfo::exists is true for a folder too, so parkedPath checks work unchanged. qFatal
        // is used because QVERIFY returns without a value and cannot stand in a function that
        // returns a state.
        if (!QDir().mkpath(state.recoveryStore->parkedArtifactPath() + u"/inside"_qs))
            qFatal("cannot prepare the folder");
        return state;
    }

    static QString parkedPath(const ContinuityState &state)
    {
        return state.recoveryStore->parkedArtifactPath();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_refreshes = 0;
};

QTEST_GUILESS_MAIN(TstParkedArtifactCleanup)
#include "tst_parkedartifactcleanup.moc"
