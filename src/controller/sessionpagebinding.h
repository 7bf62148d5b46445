#pragma once

#include "seat/seatsession.h"
#include "ui/connectionscreenview.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kavnir {

// What the connection screen binds to: its view, derived from the seat session's state
// and redrawn only when it changed, and the screen's own controls.
class SessionPageBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(kavnir::ConnectionScreenView view READ view NOTIFY changed)

public:
    SessionPageBinding(SeatSession &seat, QObject *parent);

    ConnectionScreenView view() const { return m_view; }

    // Whether the controller's busy lock is held; the notice's actions wait for it.
    void setBusyLockSource(std::function<bool()> source);
    // Whether program exit 2 may keep the seat now; the notice offers it only then.
    void setParkOfferedSource(std::function<bool()> source);
    void refresh();

    Q_INVOKABLE void backToLobby();
    // "시간 동기화": the Windows clock resync, its outcome told as a toast.
    Q_INVOKABLE void resyncClock();
    // The account card's two "확인" buttons: the service's own count of the session.
    Q_INVOKABLE void checkServerTime(bool elapsedMode);

Q_SIGNALS:
    void changed();

private:
    SeatSession &m_seat;
    std::function<bool()> m_busyLockHeld;
    std::function<bool()> m_parkOffered;
    ConnectionScreenView m_view;
};

// The connection screen's view of a seat session's state.
ConnectionScreenView connectionScreenViewOf(const SeatSession &seat, bool busyLockHeld = false,
                                           bool parkOffered = false);

// What the remote-screen-closed notice shows of the seat session.
RemoteClosedInputs remoteClosedInputsOf(const SeatSession &seat, bool busyLockHeld,
                                        bool parkOffered = false);

// The remote-screen-closed notice is what the connection screen shows.
bool isRemoteClosedNoticeShown(const ConnectionScreenState &screen);

} // namespace kavnir
