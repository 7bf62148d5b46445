/*
 * Registers one session operation that looks up the session named in the request and confirms it
 * only to the member who owns it, leaving state untouched.
 */
#include "standinwatchhandlers.h"

#include "standinservice.h"

namespace kavnir::standin {

namespace {

QJsonObject watchRevoke(StandinService &service, const StandinRequest &request,
                        StandinMember &member)
{
    const StandinSeatSession *session =
        service.state().seatSession(field(request, QStringLiteral("session_key")));
    // An unknown key and another member's session get the same refusal, so the caller cannot tell
    // them apart.
    if (!session || session->userId != member.userId) {
        return StandinService::refusal(QStringLiteral("SESSION_GONE"),
                                       QStringLiteral("세션을 찾을 수 없습니다."));
    }
    return QJsonObject{{QStringLiteral("ok"), true}};
}

} // namespace

void installWatchHandlers(StandinService &service)
{
    service.setSessionHandler(QStringLiteral("watch_revoke"), watchRevoke);
}

} // namespace kavnir::standin
