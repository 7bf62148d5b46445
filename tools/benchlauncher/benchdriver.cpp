/*
 * Drives a running launcher by text lines from standard input and prints the answers on standard
 * output, so that a script can time it and count its resources. Input is cut into lines, and a
 * small state decides whether a line is a command or data for the command before it. Commands that
 * take time start their action and leave a check behind, which a timer repeats until it gives an
 * answer or the limit passes. There is room for one such wait, so a script has to read the answer
 * before it sends the next command.
 */
#include "benchdriver.h"

#include "common/launcherview.h"
#include "controller/launchercontroller.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "processcounts.h"
#include "ui/connectionscreenview.h"
#include "watch/watchgrant.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QProcess>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace kavnir::bench {

namespace {

using namespace std::chrono_literals;

// Compared in full with the login page's message in submitLogIn. If the two texts differ, the
// login is not pressed again after the update check and the wait can run out.
constexpr char16_t versionCheckMessage[] =
    u"프로그램 버전을 확인하고 있습니다. 잠시만 기다려 주세요.";

// Gives null for a null object, for an unknown property and for one that holds no QObject, so
// callers need a single test at the end of a lookup.
QObject *objectProperty(const QObject *object, const char *name)
{
    return object ? object->property(name).value<QObject *>() : nullptr;
}

// The clock the stand-ins stamp their lines with, so that the script can subtract.
qint64 monotonicNs()
{
    return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A grant as a service would issue it for the benchmark's seat: for the settings asked,
// pinned to the seat's certificate, delivered and valid for an hour.
QCoro::Task<WatchGrantResult> benchGrant(WatchGrant grant, WatchSettings settings, bool)
{
    // The grant came by value, so the settings go into this call's own copy. The expiry stays the
    // one set when the viewer line was read, however often the provider is asked.
    grant.normalSettings = settings;
    co_return WatchGrantResult{
        WatchGrantStatus::ready, std::make_shared<const WatchGrant>(grant), {}, std::nullopt};
}

// Takes the six words of a viewer line: port, certificate pin, grant id, client id, secret in hex,
// and an interval that openViewer reads itself. The secret must decode to 32 bytes, which is 64
// hex digits.
std::optional<WatchGrant> seatGrant(const QStringList &words)
{
    bool portOk = false;
    const int port = words.value(0).toInt(&portOk);
    // value() gives an empty string for a missing word, so parsing can come before the size test;
    // at() is used only after it.
    const QByteArray secret = QByteArray::fromHex(words.value(4).toLatin1());
    if (words.size() != 6 || !portOk || secret.size() != 32)
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WatchGrant grant;
    grant.frameUri = QUrl(QStringLiteral("https://127.0.0.1:%1/kavnir/watch-frame").arg(port));
    grant.clientId = words.at(3);
    grant.currentCredential = WatchCredential{words.at(2), secret, now.addSecs(3600)};
    grant.identityNumber = 1;
    grant.identityDigest = QString(64, u'0');
    grant.certificatePin = words.at(1);
    grant.deliveryDeadline = now.addSecs(-1);
    grant.expiry = now.addSecs(3600);
    return grant;
}

} // namespace

BenchDriver::BenchDriver(QQuickWindow *window)
    : m_window(window)
    , m_input(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&m_input, &QSocketNotifier::activated, this, &BenchDriver::readInput);
    // Neither timer runs yet: awaitAnswer starts this one and reportCounts starts the sampling.
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, &BenchDriver::poll);
    m_sampling.setInterval(100);
    connect(&m_sampling, &QTimer::timeout, this, &BenchDriver::takeSample);
    // The scene graph may emit this signal from its render thread. With the driver as context the
    // lambda runs on the driver's thread, so the flag and the counter need no lock.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        m_firstFrameShown = true;
        ++m_framesDrawn;
    });
}

// Reads once per notification, since a further read could block the UI thread when nothing is
// left. A line may arrive in pieces: after "login\nde" the command is handled and "de" waits in
// the buffer for the rest.
void BenchDriver::readInput()
{
    char chunk[512];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count <= 0) {
        // At end of input the descriptor stays readable, so the notifier would keep firing until
        // the event loop ends.
        m_input.setEnabled(false);
        QCoreApplication::exit(0);
        return;
    }
    m_buffer.append(chunk, count);
    qsizetype end = 0;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        // Decoding waits for the whole line, so a UTF-8 character split between two reads is put
        // together first.
        const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        handle(line);
    }
}

void BenchDriver::handle(const QString &line)
{
    // The state falls back to command before the line is looked at, so a data line is taken once
    // and each case names only what follows it. A login is three lines: the command, the member
    // id, the password. An empty line is skipped only where a command is expected; elsewhere it
    // counts as the data.
    switch (std::exchange(m_expecting, Expecting::command)) {
    case Expecting::memberId:
        m_memberId = line;
        m_expecting = Expecting::password;
        return;
    case Expecting::password:
        logIn(std::exchange(m_memberId, {}), line);
        return;
    case Expecting::viewerLine:
        openViewer(line);
        return;
    case Expecting::command:
        break;
    }
    if (line == u"login") {
        m_expecting = Expecting::memberId;
    } else if (line == u"connect" || line == u"reconnect") {
        connectSeat(line == u"reconnect");
    } else if (line == u"await-end") {
        awaitServerEnd();
    } else if (line == u"timecheck" || line == u"timecheck elapsed") {
        checkTime(line.endsWith(u"elapsed"));
    } else if (line == u"stats") {
        reportCounts();
    } else if (line == u"watch") {
        m_expecting = Expecting::viewerLine;
    } else if (line == u"unwatch") {
        closeViewer();
    } else if (line == u"ledger-entry-cost") {
        measureLedgerEntry();
    } else if (line == u"quit") {
        QCoreApplication::exit(0);
    } else if (!line.isEmpty()) {
        answer(u"failed unknown command"_qs);
    }
}

// The form is filled once the first frame is shown and no busy action runs, as a
// member's first click would come.
void BenchDriver::logIn(const QString &memberId, const QString &password)
{
    // The word "ready" is never printed. It only ends this wait, and the continuation then fills
    // in the form and starts a second wait with its own 30 seconds.
    awaitAnswer(
        [this]() -> QString {
            const QObject *shell = controller();
            const bool ready = shell && m_firstFrameShown && !shell->property("busy").toBool();
            return ready ? u"ready"_qs : QString();
        },
        30s, [this, memberId, password](const QString &) { submitLogIn(memberId, password); });
}

void BenchDriver::submitLogIn(const QString &memberId, const QString &password)
{
    QObject *loginPage = part("loginPage");
    if (!loginPage) {
        answer(u"failed no login page"_qs);
        return;
    }
    QMetaObject::invokeMethod(loginPage, "loginIdEdited", Q_ARG(QString, memberId));
    QMetaObject::invokeMethod(loginPage, "passwordEdited", Q_ARG(QString, password));
    QMetaObject::invokeMethod(loginPage, "submitLogin");
    // Only the lobby ends this wait with success. A login that is turned down has no answer of its
    // own and ends as a timeout.
    awaitAnswer(
        [this, loginPage]() -> QString {
            const QObject *shell = controller();
            if (shell && shell->property("viewIndex").toInt() == LauncherView::Lobby)
                return u"lobby"_qs;
            // The start-up update check may still be out: the form then only says so and
            // takes the login again once it is over, as a member would press once more.
            if (!loginPage->property("loginInFlight").toBool() &&
                loginPage->property("loginMessage").toString() == QStringView(versionCheckMessage))
                QMetaObject::invokeMethod(loginPage, "submitLogin");
            return QString();
        },
        30s);
}

// Connected means what the member pays for: the picture confirmed and the service
// billing.
void BenchDriver::connectSeat(bool afterServerEnd)
{
    QObject *sessionPage = part("sessionPage");
    QObject *sessionEnd = part("sessionEnd");
    if (!sessionPage || !sessionEnd) {
        answer(u"failed no session page"_qs);
        return;
    }
    watchForConnectorStart();
    // Cleared for each attempt, so a start time from an earlier connection is not reported again.
    // An answer of "connected 0" means that no start was seen.
    m_connectorStartedNs = 0;
    if (afterServerEnd)
        QMetaObject::invokeMethod(sessionEnd, "reconnectAfterServerEnd");
    else
        QMetaObject::invokeMethod(controller(), "requestConnect");
    awaitAnswer(
        [this, sessionPage]() -> QString {
            const auto view = sessionPage->property("view").value<ConnectionScreenView>();
            if (view.state == ConnectionProgressState::Failure)
                return u"failed "_qs + view.statusLabel;
            const std::shared_ptr<ServiceSession> &live =
                controller()->seat()->currentSession().session;
            // The picture and the billing can come in either order; the answer waits until both
            // hold at the same look.
            if (view.state == ConnectionProgressState::Success && live && live->billing)
                return u"connected "_qs + QString::number(m_connectorStartedNs);
            return QString();
        },
        90s);
}

// The connector's start is seen from the supervisor's side: the process is its child,
// and once that child is whole (it makes children of its own while it starts) its
// started signal is the moment the launcher has a running connector.
void BenchDriver::watchForConnectorStart()
{
    QObject *supervisor = &controller()->seat()->supervisor();
    // The filter is installed once per supervisor, and again when the controller has a different
    // one.
    if (m_watchedSupervisor == supervisor)
        return;
    m_watchedSupervisor = supervisor;
    supervisor->installEventFilter(this);
}

// Works in two steps, because a child is announced from its QObject constructor, when a cast to
// QProcess would still fail. The filter therefore moves on to the child and tries the cast when
// that child gets a child of its own. Returning false lets every event go on to its receiver.
bool BenchDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ChildAdded)
        return false;
    if (watched == m_watchedSupervisor) {
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        return false;
    }
    // One look at the child is enough. Left in place, the filter would connect to started again
    // for each further child.
    watched->removeEventFilter(this);
    if (auto *process = qobject_cast<QProcess *>(watched)) {
        connect(
            process, &QProcess::started, this, [this] { m_connectorStartedNs = monotonicNs(); },
            Qt::SingleShotConnection);
    }
    return false;
}

void BenchDriver::awaitServerEnd()
{
    QObject *sessionPage = part("sessionPage");
    if (!sessionPage) {
        answer(u"failed no session page"_qs);
        return;
    }
    m_endDrawnNs = 0;
    // A wait that timed out leaves its frame handler connected, since the handler disconnects
    // itself only when the notice is drawn. Dropping it here keeps a single handler.
    disconnect(m_endWatch);
    // The first frame drawn with the notice as the screen's pane.
    m_endWatch = connect(m_window, &QQuickWindow::frameSwapped, this, [this, sessionPage] {
        const auto view = sessionPage->property("view").value<ConnectionScreenView>();
        if (view.pane != ConnectionPane::ServerEnded || m_endDrawnNs != 0)
            return;
        // The time is taken at the frame, not at the poll. If the notice is drawn 12 ms after a
        // look, the next look comes some 88 ms later but still reports the earlier time.
        m_endDrawnNs = monotonicNs();
        disconnect(m_endWatch);
    });
    awaitAnswer(
        [this]() -> QString {
            return m_endDrawnNs != 0 ? u"ended "_qs + QString::number(m_endDrawnNs) : QString();
        },
        60s);
}

// A press while the heartbeat is out does nothing, as the Part says; the member presses
// again, as the driver does on its next look.
void BenchDriver::checkTime(bool elapsedMode)
{
    QPointer<QObject> sessionPage = part("sessionPage");
    QPointer<QObject> seat = part("seat");
    if (!sessionPage || !seat) {
        answer(u"failed no session page"_qs);
        return;
    }
    // Shared, because the press is copied into the check and both must see the same flag. Without
    // it, a check not in flight could mean either that it has not begun or that it is already
    // over.
    auto started = std::make_shared<bool>(false);
    const auto press = [sessionPage, seat, elapsedMode, started] {
        QMetaObject::invokeMethod(sessionPage, "checkServerTime", Q_ARG(bool, elapsedMode));
        *started = seat->property("timeCheckInFlight").toBool();
    };
    press();
    awaitAnswer(
        [seat, started, press]() -> QString {
            if (!seat)
                return u"failed no session page"_qs;
            if (!*started) {
                press();
                return QString();
            }
            // "checked" says only that the request is over, not what it found.
            return seat->property("timeCheckInFlight").toBool() ? QString() : u"checked"_qs;
        },
        30s);
}

// A count taken once may catch work in flight (a request's time-out timer, its socket, a
// toast's animation): the driver takes a sample every 100 ms for a second and reports
// the least of each count, what stays while such work comes and goes.
void BenchDriver::reportCounts()
{
    // Replaces the samples of an earlier count. This first one counts towards samplesPerCount, so
    // the timer adds one fewer.
    m_samples = {sampleCounts()};
    m_sampling.start();
}

BenchDriver::Sample BenchDriver::sampleCounts() const
{
    return Sample{countProcess(), describeTimers(), describeDescriptors()};
}

void BenchDriver::takeSample()
{
    m_samples.append(sampleCounts());
    if (m_samples.size() < samplesPerCount)
        return;
    m_sampling.stop();
    // Each number has its own minimum, so the figures of one answer may come from different
    // samples: the memory from the third, say, and the timers from the seventh.
    const auto least = [this](auto field) {
        auto value = field(m_samples.constFirst());
        for (const Sample &sample : std::as_const(m_samples))
            value = std::min(value, field(sample));
        return value;
    };
    // A list cannot be mixed from several samples, so this returns the whole sample whose list is
    // shortest, the earliest on a tie. With lengths 5, 4 and 4 it is the second.
    const auto fewest = [this](auto field) {
        return *std::min_element(m_samples.cbegin(), m_samples.cend(),
                                 [field](const Sample &a, const Sample &b) {
                                     return field(a).size() < field(b).size();
                                 });
    };
    // Fields are parted by spaces, so spaces inside descriptor names become underscores. The
    // ledger entries and frames are not sampled but read as they stand now.
    answer(QStringLiteral("stats rss_kib=%1 anon_kib=%2 heap_kib=%3 fds=%4 threads=%5 "
                          "own_threads=%6 timers=%7 objects=%8 ledger_entries=%9")
               .arg(least([](const Sample &x) { return x.counts.residentKib; }))
               .arg(least([](const Sample &x) { return x.counts.anonymousKib; }))
               .arg(least([](const Sample &x) { return x.counts.heapKib; }))
               .arg(least([](const Sample &x) { return x.counts.descriptors; }))
               .arg(least([](const Sample &x) { return x.counts.threads; }))
               .arg(least([](const Sample &x) { return x.counts.ownThreads; }))
               .arg(least([](const Sample &x) { return x.counts.timers; }))
               .arg(least([](const Sample &x) { return x.counts.objects; }))
               .arg(SessionEventLedger::instance()->entryCount()) +
           u" frames="_qs + QString::number(m_framesDrawn) + u" timer_owners="_qs +
           fewest([](const Sample &x) { return x.timers; }).timers.join(u',') +
           u" descriptor_kinds="_qs +
           fewest([](const Sample &x) { return x.descriptors; })
               .descriptors.join(u',')
               .replace(u' ', u'_'));
}

// What one entry costs the UI thread: the ledger, the LOG page and everything else that
// follows the ledger, timed over a batch of entries.
void BenchDriver::measureLedgerEntry()
{
    constexpr int entries = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < entries; ++i) {
        logSessionEvent(u"BENCH"_qs, u"측정 항목"_qs, u"한 항목에 드는 시간을 잽니다"_qs,
                        std::nullopt, SessionEventLevel::system);
    }
    // The clock stops before control returns to the event loop, so work the entries have queued
    // for later is not in the figure. The division drops the fraction: 1234 µs over 50 entries
    // gives 24.
    const auto spent = std::chrono::steady_clock::now() - start;
    answer(u"ledger-entry-us "_qs +
           QString::number(std::chrono::duration_cast<std::chrono::microseconds>(spent).count() /
                           entries) +
           u" entries "_qs + QString::number(SessionEventLedger::instance()->entryCount()));
}

void BenchDriver::openViewer(const QString &parameters)
{
    const QStringList words = parameters.split(u' ', Qt::SkipEmptyParts);
    const std::optional<WatchGrant> grant = seatGrant(words);
    bool intervalOk = false;
    const int interval = words.value(5).toInt(&intervalOk);
    if (!grant || !intervalOk) {
        answer(u"failed bad viewer line"_qs);
        return;
    }
    // The provider keeps its own copy of the grant, as it can be called after this function has
    // returned. The lambda is no coroutine itself: benchGrant takes its arguments by value, so its
    // frame does not depend on the captures.
    WatchGrantProvider provider = [grant = *grant](WatchSettings settings, bool force) {
        return benchGrant(grant, settings, force);
    };
    const WatchSettings settings(WatchCaptureBackend::automatic, WatchAspectRatioMode::widescreen,
                                 960, 540, 45, std::chrono::seconds(interval));
    WatchViewportController *viewport = controller()->watch()->openWatchViewer(
        std::move(provider), u"127.0.0.1"_qs, grant->frameUri.port(), nullptr, settings);
    if (!viewport) {
        answer(u"failed viewer refused"_qs);
        return;
    }
    // The viewer may be destroyed during the wait; the guarded pointer then turns null and the
    // wait ends with a failure instead of running to its limit.
    QPointer<WatchViewportController> guarded(viewport);
    awaitAnswer(
        [guarded]() -> QString {
            if (!guarded)
                return u"failed viewer gone"_qs;
            return guarded->hasFrame() ? u"watching"_qs : QString();
        },
        30s);
}

void BenchDriver::closeViewer()
{
    QObject *watch = part("watch");
    if (!watch) {
        answer(u"failed no viewer"_qs);
        return;
    }
    QMetaObject::invokeMethod(watch, "closeSpectating");
    // Closing counts as done once the viewport property reads null. With no viewer open that holds
    // at the first look.
    awaitAnswer(
        [watch]() -> QString {
            return objectProperty(watch, "viewport") ? QString() : u"unwatched"_qs;
        },
        30s);
}

// An empty string from the check means not yet; any other text ends the wait and goes to the
// continuation, lines that begin with "failed" included. A new call replaces the check, the
// continuation and the deadline, so a wait still pending would never be answered. The first look
// comes one interval after the call.
void BenchDriver::awaitAnswer(std::function<QString()> check, std::chrono::milliseconds limit,
                              std::function<void(const QString &)> then)
{
    m_check = std::move(check);
    m_then = then ? std::move(then) : [this](const QString &line) {
        answer(line);
    };
    m_deadline = std::chrono::steady_clock::now() + limit;
    m_poll.start();
}

void BenchDriver::poll()
{
    // The check runs before the deadline is compared, so a result found on the last, late look
    // still counts.
    const QString reached = m_check();
    if (reached.isEmpty() && std::chrono::steady_clock::now() <= m_deadline)
        return;
    // Has to come before the continuation: submitLogIn starts the timer again, and a stop after
    // that would end its wait.
    m_poll.stop();
    // The continuation may start the next wait, which replaces both.
    const auto then = std::exchange(m_then, {});
    m_check = {};
    if (reached.isEmpty())
        answer(u"failed timeout"_qs);
    else
        then(reached);
}

void BenchDriver::answer(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    // The script waits for this line, which could otherwise stay in the buffer when standard
    // output is a pipe.
    std::fflush(stdout);
}

LauncherController *BenchDriver::controller() const
{
    // Searched by object name on each call, through all levels below the window; null as long as
    // there is no such object.
    return m_window->findChild<LauncherController *>(u"launcher-controller"_qs);
}

QObject *BenchDriver::part(const char *property) const
{
    // A part that is not null also shows that the controller was there, which connectSeat builds
    // on when it uses the controller without a test.
    return objectProperty(controller(), property);
}

} // namespace kavnir::bench
