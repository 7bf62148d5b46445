#pragma once

#include "common/programexit.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class QCoreApplication;
class QSocketNotifier;

namespace kavnir {

// The launcher's one way out. Every exit (the screens' exits, the self-update, the
// screenshot, a failed start, a quit the system or the window system asks for) comes
// here and goes the same way: the embedded browser views are unloaded while the QML
// engine and the event loop still run, their deferred deletions happen, the ledger's
// pending writes reach the disk, and only then is the event loop left. The engine is
// deleted after that by whoever owns it.
class LauncherShutdown : public QObject
{
    Q_OBJECT

public:
    explicit LauncherShutdown(QCoreApplication &app);
    ~LauncherShutdown() override;

    // Starts the way out with `code`; a second request keeps the first code.
    void request(int code);
    // Whether the way out has run to its end.
    bool isDone() const { return m_done; }
    // The code of the way out, once done.
    int exitCode() const { return m_code; }
    // When the event loop ended without the way out (something left it directly), runs
    // the way out in an event loop of its own and answers its code.
    int finishAfterLoop(int code);

Q_SIGNALS:
    void done();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> run(QPointer<LauncherShutdown> self);
    void watchQuitRequests();

    ScopedProgramExitHandler m_exitHandler;
    QSocketNotifier *m_quitRequests = nullptr;
    bool m_started = false;
    bool m_done = false;
    int m_code = 0;
};

} // namespace kavnir
