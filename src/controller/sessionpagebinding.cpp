#include "controller/sessionpagebinding.h"

#include "seat/connectflow.h"

namespace kavnir {

namespace {
constexpr int lobbyViewIndex = 1;
} // namespace

SessionPageBinding::SessionPageBinding(SeatSession &seat, QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_view(connectionScreenViewOf(seat))
{
    connect(&m_seat, &SeatSession::screenChanged, this, &SessionPageBinding::refresh);
}

void SessionPageBinding::refresh()
{
    ConnectionScreenView view = connectionScreenViewOf(m_seat);
    if (view == m_view)
        return;
    m_view = std::move(view);
    Q_EMIT changed();
}

void SessionPageBinding::backToLobby()
{
    // Only an attempt that no longer runs leaves its screen; a live seat keeps it.
    const CurrentSessionState &session = m_seat.currentSession();
    if (session.connecting || session.hasSession)
        return;
    m_seat.setViewIndex(lobbyViewIndex);
}

ConnectionScreenView connectionScreenViewOf(const SeatSession &seat)
{
    const ConnectionScreenState &screen = seat.connectionScreen();
    ConnectionScreenInputs inputs;
    inputs.screen = &screen;
    if (screen.errorCode != 0) {
        inputs.supportCode = seat.supportCodeForLegacyCode(
            screen.errorCode, failureClassificationText(screen.errorMessage, screen.errorDetail));
        inputs.shortLabel = seat.engineFailureShortLabel(screen.errorCode);
    }
    return buildConnectionScreenView(inputs);
}

} // namespace kavnir
