#include "app/launchershutdown.h"

#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/sleep.h"
#include "ledger/sessioneventledger.h"
#include "platform/quitrequests.h"
#include "ui/embeddedbrowserlifetime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

// How long the way out waits for the browser views to go, and for the ledger's file,
// before it leaves anyway: a stuck part must not keep the program alive.
constexpr std::chrono::milliseconds browserUnloadLimit = 5000ms;
constexpr std::chrono::milliseconds ledgerFlushLimit = 3000ms;
// One turn of the event loop, in which posted deletions run.
constexpr std::chrono::milliseconds eventLoopTurn = 10ms;

void hideWindows()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        window->hide();
}

QCoro::Task<bool> unloadEmbeddedBrowsers()
{
    EmbeddedBrowserLifetime::instance()->release();
    QElapsedTimer elapsed;
    elapsed.start();
    // A view goes with a deferred deletion, and its own parts go with more of them: the
    // loop turns until none is left, and once more for the parts.
    while (EmbeddedBrowserLifetime::instance()->liveViews() > 0) {
        if (std::chrono::milliseconds(elapsed.elapsed()) >= browserUnloadLimit)
            co_return false;
        co_await sleepAtLeast(eventLoopTurn);
    }
    co_await sleepAtLeast(eventLoopTurn);
    co_return true;
}

} // namespace

LauncherShutdown::LauncherShutdown(QCoreApplication &app)
    : m_exitHandler([this](int code) { request(code); })
{
    app.installEventFilter(this);
    watchQuitRequests();
}

LauncherShutdown::~LauncherShutdown()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void LauncherShutdown::watchQuitRequests()
{
    const int descriptor = platform::quitRequestDescriptor();
    if (descriptor < 0)
        return;
    m_quitRequests = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_quitRequests, &QSocketNotifier::activated, this, [this, descriptor] {
        if (platform::takeQuitRequests(descriptor)) {
            qCInfo(lcApp) << "the system asked the program to end";
            request(0);
        }
    });
}

void LauncherShutdown::request(int code)
{
    if (m_started)
        return;
    m_started = true;
    m_code = code;
    runDetached(run(this), lcApp, "shutdown");
}

int LauncherShutdown::finishAfterLoop(int code)
{
    if (m_done)
        return m_code;
    QEventLoop loop;
    connect(this, &LauncherShutdown::done, &loop, &QEventLoop::quit);
    request(code);
    if (!m_done)
        loop.exec();
    return m_code;
}

bool LauncherShutdown::eventFilter(QObject *watched, QEvent *event)
{
    // A quit of the window system (the last window closed, the session ending) takes the
    // same way out instead of leaving the loop under the views' feet.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !m_done) {
        request(0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> LauncherShutdown::run(QPointer<LauncherShutdown> self)
{
    hideWindows();
    QCoro::Task<bool> unloading = unloadEmbeddedBrowsers();
    if (!co_await std::move(unloading))
        qCWarning(lcApp) << "embedded browser views still there at the exit";
    QCoro::Task<bool> flushing = waitForLedgerWrites(ledgerFlushLimit);
    if (!co_await std::move(flushing))
        qCWarning(lcApp) << "ledger writes not finished before the exit";
    if (!self)
        co_return;
    self->m_done = true;
    const int code = self->m_code;
    Q_EMIT self->done();
    // Posted, so that the loop is left from its own turn even when the way out was asked
    // for before the loop ran.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

} // namespace kavnir
