#pragma once

#include "service/servicesession.h"
#include "watch/watchframeclient.h"
#include "watch/watchleave.h"
#include "watch/watchviewportcontroller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kavnir {

class SeatSession;
class ShellPort;

// The spectating state and the page's two ways out: whether the spectating page fills
// the window, the viewer it holds, the session whose watch right the viewer uses, and
// the close in progress that keeps connect, logout, park and resume from starting
// meanwhile.
class WatchBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(kavnir::WatchViewportController *viewport READ viewport NOTIFY changed)
    Q_PROPERTY(bool reopenAllowed READ isReopenAllowed NOTIFY changed)
    Q_PROPERTY(bool closeAllowed READ isCloseAllowed NOTIFY changed)

public:
    using ReopenRemoteScreen = std::function<QCoro::Task<>()>;

    // Viewers are children of `parent`, so that they never outlive the screens they feed.
    WatchBinding(SeatSession &seat, ShellPort &shell, QObject *parent);
    ~WatchBinding() override;

    WatchViewportController *viewport() const { return m_viewport.data(); }
    const std::shared_ptr<ServiceSession> &watchSession() const { return m_session; }
    bool isCloseInProgress() const { return m_closeInProgress; }
    // The spectating page fills the window.
    bool isSpectating() const { return m_spectating; }
    bool isReopenAllowed() const;
    bool isCloseAllowed() const { return !m_closeInProgress; }

    // Opens a viewer on the seat at `seatHost`:`seatPort` and shows the spectating page.
    // No flow of the launcher opens one; `session` may be none, and the live session's
    // watch right is revoked on leaving then. Refused (none) while a viewer is open.
    WatchViewportController *openWatchViewer(WatchGrantProvider provider, const QString &seatHost,
                                             int seatPort, std::shared_ptr<ServiceSession> session,
                                             WatchSettings settings = WatchSettings(),
                                             WatchViewportListener listener = {});

    // The page's "관전 닫기" and "스트리밍 화면 열기".
    Q_INVOKABLE void closeSpectating();
    Q_INVOKABLE void leaveForStream();
    // Closes the viewer without revoking: the service ended the session, program exit 1
    // was recorded, the member logs out, or the controller goes away.
    void closeWatchViewer();
    // Leaving for the stream needs a reopen of the remote screen; without one the page's
    // button stays disabled.
    void setReopenRemoteScreen(ReopenRemoteScreen reopen);
    // The shell's state changed: a viewer whose session recorded program exit 1 closes.
    void shellChanged();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<ServiceSession> sessionForRevoke() const;
    bool viewerSessionHasExitPending() const;
    void setCloseInProgress(bool inProgress);
    void showMainPage();
    WatchPageHost pageHost();

    SeatSession &m_seat;
    ShellPort &m_shell;
    bool m_spectating = false;
    QPointer<WatchViewportController> m_viewport;
    std::shared_ptr<ServiceSession> m_session;
    bool m_closeInProgress = false;
    ReopenRemoteScreen m_reopen;
};

} // namespace kavnir
