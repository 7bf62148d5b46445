#pragma once

#include "seat/controlsocketclient.h"
#include "seat/seatcollaborators.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace kavnir {

class SeatSession;
class TransferRelease;

// Keeps the one push control socket of the live seat session: a new client for every
// session the seat session starts one for, stopped and let go whenever it closes it.
class ControlSocketBinding : public QObject, public ControlChannel
{
    Q_OBJECT

public:
    explicit ControlSocketBinding(SeatSession &seat, QObject *parent = nullptr);
    ~ControlSocketBinding() override;

    // The current client, none while no socket serves a session.
    ControlSocketClient *client() const { return m_client.get(); }
    // Who carries out a pushed release; none answers every release "failed".
    void setTransferRelease(TransferRelease *release) { m_release = release; }

    // ControlChannel.
    void start(std::shared_ptr<ServiceSession> session) override;
    void close() override;

private:
    struct LaterDeleter
    {
        void operator()(ControlSocketClient *client) const;
    };

    SeatSession &m_seat;
    QPointer<TransferRelease> m_release;
    std::unique_ptr<ControlSocketClient, LaterDeleter> m_client;
};

} // namespace kavnir
