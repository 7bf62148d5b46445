#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

class QQuickWindow;

namespace kavnir::bench {

// Steps the launcher through the states the benchmark measures, told on standard input
// one command a line: "login" followed by the member ID and the password on the next
// two lines (never on the command line, where other users could read them), "connect"
// and "quit". Each step answers one line on standard output once the state is reached:
// "lobby", "connected", or "failed" with what was seen. It looks at the controller only
// while a step is under way, so that it adds nothing to the idle figures.
class BenchDriver : public QObject
{
    Q_OBJECT

public:
    explicit BenchDriver(QQuickWindow *window);

private:
    void readInput();
    void handle(const QString &line);
    void logIn(const QString &memberId, const QString &password);
    void submitLogIn(const QString &memberId, const QString &password);
    void connectSeat();
    // Polls `check` until it gives a result, then hands it to `then` (by default the
    // answer to print); past the limit it answers that it timed out.
    void awaitAnswer(std::function<QString()> check, std::chrono::milliseconds limit,
                     std::function<void(const QString &)> then = {});
    void poll();
    void answer(const QString &line);
    QObject *controller() const;

    QQuickWindow *m_window;
    QSocketNotifier m_input;
    QByteArray m_buffer;
    QStringList m_credentials;
    bool m_readingCredentials = false;
    bool m_firstFrameShown = false;
    QTimer m_poll;
    std::function<QString()> m_check;
    std::function<void(const QString &)> m_then;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace kavnir::bench
