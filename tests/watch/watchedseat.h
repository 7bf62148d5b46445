#pragma once

#include "service/servicesession.h"
#include "standinstate.h"
#include "standinwatchframe.h"
#include "watchfixture.h"

#include <memory>

namespace kavnir::test {

// The watched seat's frame endpoint, listening, knowing the launcher's client id and the
// key of grant-a, with a picture to send; null when it cannot listen.
inline std::unique_ptr<standin::StandinWatchFrame> listeningSeatFrame()
{
    auto seat = std::make_unique<standin::StandinWatchFrame>();
    if (!seat->listen(0))
        return nullptr;
    seat->setClientId(u"launcher-client-1"_qs);
    seat->addKey(u"grant-a"_qs, secretOf('A'));
    seat->setJpeg(sampleJpeg());
    return seat;
}

// The demo member's seat session on the service, started and ready to be watched; its
// key, empty when the service has no such member or no free seat.
inline QString startWatchedSeatSession(standin::StandinState &state, const QString &startKey)
{
    standin::StandinMember *member = state.member(u"demo1234"_qs);
    if (!member)
        return {};
    standin::StandinSeatSession *seatSession = state.startSeatSession(*member, startKey);
    if (!seatSession)
        return {};
    state.markReady(*seatSession);
    return seatSession->sessionKey;
}

// The launcher's service session of the demo member on that seat session, holding grant-a.
inline std::shared_ptr<ServiceSession> watchingSession(const QString &sessionKey)
{
    auto session = std::make_shared<ServiceSession>(initServiceSession(
        u"demo1234"_qs, u"demo5678"_qs, u"device-0123456789abcdefghijklmnopqrst"_qs, 0, 11, 7,
        QString(64, u'b')));
    session->sessionKey = sessionKey;
    session->watchGrantId = u"grant-a"_qs;
    return session;
}

// The seat's grant with the frame endpoint's certificate pinned.
inline WatchGrant pinnedSeatGrant(const standin::StandinWatchFrame &seat)
{
    WatchGrant grant = seatGrant(seat.frameUri());
    grant.certificatePin = seat.certificateSha1();
    return grant;
}

// A provider script that hands out the seat's pinned grant.
inline std::shared_ptr<ScriptedGrants> seatGrantScript(const standin::StandinWatchFrame &seat)
{
    auto script = std::make_shared<ScriptedGrants>();
    script->answers = {ready(pinnedSeatGrant(seat))};
    return script;
}

} // namespace kavnir::test
