#pragma once

#include "controller/mainwindowcloseaction.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

class LauncherController;

// The window's close button: what it means now, the matching question, and the exit
// it leads to. Also the flags of the exit buttons that only depend on the controller.
class ProgramExitBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool connectedFullExitEnabled READ isConnectedFullExitEnabled NOTIFY changed)

public:
    explicit ProgramExitBinding(LauncherController &controller);

    MainWindowCloseAction closeAction() const;
    // The connected screen's program exit 1 rests while a park runs.
    bool isConnectedFullExitEnabled() const;

    // The close event: ignored while exiting or while a close question is open,
    // otherwise answered by the close action.
    void onWindowClose();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> closeFlow(QPointer<ProgramExitBinding> self, MainWindowCloseAction action);
    static QCoro::Task<> endAndClose(QPointer<ProgramExitBinding> self,
                                     MainWindowCloseAction action);
    QCoro::Task<bool> askFor(MainWindowCloseAction action);
    void reportEndFailure(const QString &title, const QString &message);

    LauncherController &m_controller;
};

} // namespace kavnir
