#pragma once

#include "seat/mainwindowcloseaction.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kavnir {

class Continuity;
class ExitQuestionPort;
class SeatSession;
class SessionEndBinding;
class ShellPort;

// The window's close button: what it means now, the matching question, and the exit
// it leads to. Also the flags of the exit buttons that only depend on the shell.
class ProgramExitBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool connectedFullExitEnabled READ isConnectedFullExitEnabled NOTIFY changed)

public:
    // What the close works with; `closeKeepingPark` closes only the launcher while a kept
    // seat runs on, `remoteClosedNoticeShown` tells what the connection screen shows.
    struct Ports
    {
        SeatSession &seat;
        Continuity &continuity;
        ShellPort &shell;
        ExitQuestionPort &questions;
        SessionEndBinding &sessionEnd;
        std::function<QCoro::Task<bool>(QString detail)> closeKeepingPark;
        std::function<bool()> remoteClosedNoticeShown;
    };

    ProgramExitBinding(Ports ports, QObject *parent);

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

    SeatSession &m_seat;
    Continuity &m_continuity;
    ShellPort &m_shell;
    ExitQuestionPort &m_questions;
    SessionEndBinding &m_sessionEnd;
    std::function<QCoro::Task<bool>(QString detail)> m_closeKeepingPark;
    std::function<bool()> m_remoteClosedNoticeShown;
    bool m_dialogOpen = false;
};

} // namespace kavnir
