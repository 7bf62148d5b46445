#include "benchdriver.h"

#include "common/launcherview.h"
#include "ui/connectionscreenview.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace kavnir::bench {

namespace {

using namespace std::chrono_literals;

constexpr char16_t versionCheckMessage[] =
    u"프로그램 버전을 확인하고 있습니다. 잠시만 기다려 주세요.";

QObject *objectProperty(const QObject *object, const char *name)
{
    return object ? object->property(name).value<QObject *>() : nullptr;
}

} // namespace

BenchDriver::BenchDriver(QQuickWindow *window)
    : m_window(window)
    , m_input(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&m_input, &QSocketNotifier::activated, this, &BenchDriver::readInput);
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, &BenchDriver::poll);
    connect(
        window, &QQuickWindow::frameSwapped, this, [this] { m_firstFrameShown = true; },
        Qt::SingleShotConnection);
}

void BenchDriver::readInput()
{
    char chunk[512];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count <= 0) {
        m_input.setEnabled(false);
        QCoreApplication::exit(0);
        return;
    }
    m_buffer.append(chunk, count);
    qsizetype end = 0;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        handle(line);
    }
}

void BenchDriver::handle(const QString &line)
{
    if (m_readingCredentials) {
        m_credentials.append(line);
        if (m_credentials.size() == 2) {
            m_readingCredentials = false;
            logIn(m_credentials.at(0), m_credentials.at(1));
            m_credentials.clear();
        }
        return;
    }
    if (line == u"login") {
        m_readingCredentials = true;
    } else if (line == u"connect") {
        connectSeat();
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
    QObject *loginPage = objectProperty(controller(), "loginPage");
    if (!loginPage) {
        answer(u"failed no login page"_qs);
        return;
    }
    QMetaObject::invokeMethod(loginPage, "loginIdEdited", Q_ARG(QString, memberId));
    QMetaObject::invokeMethod(loginPage, "passwordEdited", Q_ARG(QString, password));
    QMetaObject::invokeMethod(loginPage, "submitLogin");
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

void BenchDriver::connectSeat()
{
    QObject *sessionPage = objectProperty(controller(), "sessionPage");
    if (!sessionPage) {
        answer(u"failed no session page"_qs);
        return;
    }
    QMetaObject::invokeMethod(controller(), "requestConnect");
    awaitAnswer(
        [sessionPage]() -> QString {
            const auto view = sessionPage->property("view").value<ConnectionScreenView>();
            if (view.state == ConnectionProgressState::Success)
                return u"connected"_qs;
            if (view.state == ConnectionProgressState::Failure)
                return u"failed "_qs + view.statusLabel;
            return QString();
        },
        90s);
}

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
    const QString reached = m_check();
    if (reached.isEmpty() && std::chrono::steady_clock::now() <= m_deadline)
        return;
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
    std::fflush(stdout);
}

QObject *BenchDriver::controller() const
{
    return m_window->findChild<QObject *>(u"launcher-controller"_qs);
}

} // namespace kavnir::bench
