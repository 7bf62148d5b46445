#pragma once

#include "seat/reopenremotescreen.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kavnir {

class LauncherController;

// The remote-screen-closed notice's own actions: reopening the same seat's picture and
// program exit 1. The spectating page reopens through the same flow once it has closed.
class RemoteScreenBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")

public:
    explicit RemoteScreenBinding(LauncherController &controller);

    // The notice's reopen button: the reopen under the busy lock.
    Q_INVOKABLE void reopen();
    // The notice's program exit 1, with the close's status code as the exit's code.
    Q_INVOKABLE void exitFromNotice();

    QCoro::Task<> reopenRemoteScreen();

private:
    static QCoro::Task<> reopenThrough(QPointer<RemoteScreenBinding> self);

    LauncherController &m_controller;
    std::shared_ptr<ReopenMemory> m_memory = std::make_shared<ReopenMemory>();
};

} // namespace kavnir
