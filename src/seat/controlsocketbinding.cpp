/*
 * Ties one ControlSocketClient at a time to the seat session, which drives it through start and
 * close. Starting builds a client around three callbacks that share the session: one fetches a
 * fresh endpoint, one routes commands and one estimates the service's clock. A release goes to the
 * hand-over object when one was set, and other commands go to applyControlCommand. Both run
 * detached, so the client does not wait for them.
 */
#include "seat/controlsocketbinding.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "continuity/transferrelease.h"
#include "seat/controlcommandapply.h"
#include "seat/controlsocketoperations.h"
#include "seat/seatsession.h"

#include <QPointer>

namespace kavnir {

void ControlSocketBinding::LaterDeleter::operator()(ControlSocketClient *client) const
{
    // The client may be closed from inside the handling of its own command.
    client->stop();
    // Already stopped, the client stays quiet until the event loop deletes it.
    client->deleteLater();
}

ControlSocketBinding::ControlSocketBinding(SeatSession &seat, QObject *parent)
    : QObject(parent)
    , m_seat(seat)
{
    m_seat.setControlChannel(this);
}

ControlSocketBinding::~ControlSocketBinding()
{
    // The seat session is held by reference, so it must outlive this binding.
    m_seat.setControlChannel(nullptr);
    close();
}

void ControlSocketBinding::start(std::shared_ptr<ServiceSession> session)
{
    close();
    const ControlSocketEndpoint endpoint{session->socketUrl, session->socketTicket};
    // The old client is closed by now, so an unusable endpoint or a missing key leaves none.
    if (!isUsableEndpoint(endpoint) || !session->sessionKey)
        return;
    // Each callback holds the session it serves, never the client.
    ControlSocketClient::AccessFetcher fetcher = [session] {
        return fetchSocketAccess(session);
    };
    QPointer<SeatSession> seat(&m_seat);
    // Copied at start: a release object set later reaches only the next client.
    QPointer<TransferRelease> release = m_release;
    ControlSocketClient::CommandHandler handler = [seat, release,
                                                   session](const ControlCommand &command) {
        if (release && command.action == QString::fromUtf16(transferReleaseAction)) {
            TransferReleaseCommand transfer{command.commandId.toLower(),
                                            command.handoffId.toLower(), command.ownerGeneration};
            runDetached(release->handleTransferRelease(session, std::move(transfer)), lcSeat,
                        "transfer release");
            return;
        }
        if (seat)
            runDetached(applyControlCommand(seat, session, command), lcSeat, "control command");
    };
    ControlSocketClient::ServerClock clock = [session] {
        // The offset is read at each call, so a newer measurement counts from the next frame on.
        return serverNowMs(wallClockMsecsSinceEpoch(), session->serverClockOffset);
    };
    m_client.reset(new ControlSocketClient(*session->sessionKey, std::move(fetcher),
                                           std::move(handler), std::move(clock)));
    m_client->start(endpoint);
}

void ControlSocketBinding::close()
{
    m_client.reset();
}

} // namespace kavnir
