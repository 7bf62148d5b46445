#pragma once

#include "seat/seatsession.h"
#include "ui/connectionscreenview.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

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

    Q_INVOKABLE void backToLobby();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    SeatSession &m_seat;
    ConnectionScreenView m_view;
};

// The connection screen's view of a seat session's state.
ConnectionScreenView connectionScreenViewOf(const SeatSession &seat);

} // namespace kavnir
