/*
 * Plays the part of the seat session while the engine failure flow is tested. Orders from the flow
 * add a word to the calls list, and some keep their arguments in fields for the test to compare. A
 * few also change the latch or the live session, so that a later attempt() answers as it would
 * after that step.
 */
#include "fakeenginefailureport.h"

#include "engine/enginesupervisor.h"

namespace kavnir::test {

FakeEngineFailurePort::FakeEngineFailurePort()
    : m_lifetime(std::make_unique<QObject>())
{}

EngineFailureAttempt
FakeEngineFailurePort::attempt(const std::shared_ptr<ServiceSession> &session) const
{
    EngineFailureAttempt current = state;
    // The session fields are worked out from live on each call, over whatever the test put in
    // state. The first operand matters: without it a null session would match a null live and
    // count as current.
    current.isCurrentSession = live && live == session;
    current.liveSessionExists = live != nullptr;
    return current;
}

void FakeEngineFailurePort::beginFailureHandling()
{
    calls << u"begin"_qs;
    // The flow sees this latch in the next attempt() it asks for.
    state.failureLatch = true;
}

void FakeEngineFailurePort::clearFailureLatch()
{
    calls << u"clearLatch"_qs;
    state.failureLatch = false;
}

void FakeEngineFailurePort::setEngineStopInProgress(bool inProgress)
{
    calls << (inProgress ? u"stopInProgress"_qs : u"stopDone"_qs);
}

QCoro::Task<bool> FakeEngineFailurePort::stopEngine()
{
    // Logged before the wait, so it stands ahead of anything logged while the engine stops.
    calls << u"stopEngine"_qs;
    // With no supervisor set the stop succeeds at once; otherwise the supervisor's own answer is
    // returned.
    if (!supervisor) {
        co_return true;
    }
    co_return co_await supervisor->stopEngineProcess();
}

void FakeEngineFailurePort::bringWindowToFront()
{
    calls << u"front"_qs;
}

void FakeEngineFailurePort::showToast(const QString &text, std::chrono::milliseconds)
{
    calls << u"toast"_qs;
    toastText = text;
}

void FakeEngineFailurePort::startDetachedRefresh(const std::shared_ptr<ServiceSession> &)
{
    calls << u"detachedRefresh"_qs;
}

int FakeEngineFailurePort::raiseRemoteClosedNotice(int legacyCode, const QString &text)
{
    calls << u"remoteClosed"_qs;
    remoteClosedCode = legacyCode;
    remoteClosedText = text;
    // Returns the running number of the notice, 1 for the first.
    return ++remoteClosedCount;
}

void FakeEngineFailurePort::showKeptSessionView(const QString &statusText)
{
    calls << u"keptView"_qs;
    keptViewText = statusText;
}

void FakeEngineFailurePort::stopWatchingSession(const std::shared_ptr<ServiceSession> &)
{
    calls << u"stopWatching"_qs;
}

void FakeEngineFailurePort::forgetEndedSession(const std::shared_ptr<ServiceSession> &session)
{
    calls << u"forget"_qs;
    // A session other than the held one is logged but leaves live alone.
    if (live == session) {
        live.reset();
    }
}

void FakeEngineFailurePort::keepWatchingUnconfirmedEnd(const std::shared_ptr<ServiceSession> &)
{
    calls << u"keepWatching"_qs;
    // Drops the latch without a "clearLatch" entry, so the calls list shows one word for this
    // step.
    state.failureLatch = false;
}

void FakeEngineFailurePort::showConnectFailure(int legacyCode, const QString &message,
                                               const QString &detail)
{
    calls << u"showFailure"_qs;
    // Only the latest failure is kept; the calls list tells how many were shown.
    shownCode = legacyCode;
    shownMessage = message;
    shownDetail = detail;
}

void FakeEngineFailurePort::startAlternateSeatCountdown(const QString &failedSessionKey)
{
    calls << u"alternateSeat"_qs;
    alternateSeatKey = failedSessionKey;
}

} // namespace kavnir::test
