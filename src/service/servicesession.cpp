/*
 * Creates the session record for three cases: a new session, one that already exists on the
 * service, and a repeated claim with a saved key. Each case starts from the same base record with
 * newly made request keys, then overwrites what differs. Fields that are not set keep the defaults
 * of the record.
 */
#include "service/servicesession.h"

#include "common/anchoredpattern.h"
#include "common/randomkeys.h"
#include "service/serviceformaterror.h"

namespace kavnir {

namespace {
ServiceSession freshSession(const QString &memberId, const QString &password,
                            const QString &deviceId, const QString &ownerToken)
{
    ServiceSession session;
    session.memberId = memberId;
    session.password = password;
    session.deviceId = deviceId;
    // A given owner token is kept, so the caller can go on as the same owner; an empty one is
    // replaced by a new token.
    session.ownerToken = ownerToken.isEmpty() ? newOwnerToken() : ownerToken;
    session.startRequestKey = newEventKey();
    session.readyEventKey = newEventKey();
    return session;
}
} // namespace

ServiceSession initServiceSession(const QString &memberId, const QString &password,
                                  const QString &deviceId, qint64 ownerGeneration, int gameMode,
                                  int preset, const QString &ownerToken)
{
    ServiceSession session = freshSession(memberId, password, deviceId, ownerToken);
    session.ownerGeneration = ownerGeneration;
    session.gameMode = gameMode;
    session.preset = preset;
    return session;
}

ServiceSession restoreServiceSession(const QString &memberId, const QString &password,
                                     const QString &sessionKey, const QString &deviceId,
                                     qint64 ownerGeneration, const QString &ownerToken)
{
    ServiceSession session = freshSession(memberId, password, deviceId, ownerToken);
    // Game mode and preset are not parameters here, so they stay at the record's defaults, 11 and
    // 7.
    session.sessionKey = sessionKey;
    session.ownerGeneration = ownerGeneration;
    return session;
}

ServiceSession initClaimRecoveryServiceSession(const QString &memberId, const QString &password,
                                               const QString &deviceId, int gameMode, int preset,
                                               const QString &savedStartRequestKey)
{
    static const AnchoredPattern keyForm(u"[A-Za-z0-9_-]{24,128}"_qs);
    // The trimmed key is both checked and stored, so white space around a saved key does not get
    // it refused.
    const QString key = savedStartRequestKey.trimmed();
    if (!keyForm.matches(key))
        throw ServiceFormatError(u"접속 요청 고유키 형식 오류"_qs);
    // The empty token makes freshSession create one. The owner generation stays 0, so
    // buildSessionForm sends no owner fields for this session.
    ServiceSession session = freshSession(memberId, password, deviceId, {});
    session.gameMode = gameMode;
    session.preset = preset;
    // Must come after freshSession, which has put a new key here; with that one the claim would
    // not repeat the original.
    session.startRequestKey = key;
    return session;
}

QString normalizeViewerState(const QString &text)
{
    // For example, " Detached " gives "detached", while "paused" or an empty text gives
    // "connecting".
    const QString state = text.trimmed().toLower();
    if (state == u"streaming" || state == u"detached" || state == u"reopening")
        return state;
    return u"connecting"_qs;
}

void clearResumeMarkers(ServiceSession &session)
{
    session.parkCleared = false;
    session.resumeEventKey.clear();
    session.readySent = false;
}

} // namespace kavnir
