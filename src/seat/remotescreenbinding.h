#pragma once

#include "seat/reopenremotescreen.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kavnir {

class SeatSession;
class SessionEndBinding;
class ShellPort;

// The remote-screen-closed notice's own actions: reopening the same seat's picture and
// program exit 1. The spectating page reopens through the same flow once it has closed.
class RemoteScreenBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")

public:
    // `context` brings what the seat session cannot see: whether the seat is being handed
    // over and the member's text for a seat health.
    RemoteScreenBinding(SeatSession &seat, ShellPort &shell, SessionEndBinding &sessionEnd,
                        ReopenContext context, QObject *parent);

    // The notice's reopen button: the reopen under the busy lock.
    Q_INVOKABLE void reopen();
    // The notice's program exit 1, with the close's status code as the exit's code.
    Q_INVOKABLE void exitFromNotice();

    QCoro::Task<> reopenRemoteScreen();
    // The same reopen for a caller that may outlive the binding (the spectating page).
    static QCoro::Task<> reopenThrough(QPointer<RemoteScreenBinding> self);

private:
    SeatSession &m_seat;
    ShellPort &m_shell;
    SessionEndBinding &m_sessionEnd;
    ReopenContext m_context;
};

} // namespace kavnir
