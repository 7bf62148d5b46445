#pragma once

#include "processcounts.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

class QQuickWindow;

namespace kavnir {
class LauncherController;
}

namespace kavnir::bench {

// Steps the launcher through the states the benchmark measures, told on standard input
// one command a line, and answers each with one line on standard output once the state
// is reached, or "failed" with what was seen:
//   login              then the member ID and the password on the next two lines (never
//                      on the command line, where other users could read them): "lobby"
//   connect            the lobby's connect, up to a confirmed picture and billing:
//                      "connected NS", NS the monotonic time in nanoseconds at which the
//                      connector's process had started (0 when it was not seen)
//   await-end          arms for the service's end of the session: "ended NS" once the
//                      server-ended notice is drawn, NS the time of that frame
//   reconnect          the server-ended notice's "다시 접속하기": as connect
//   timecheck [elapsed]
//                      the account card's time check: "checked"
//   stats              "stats" and the counts of processcounts.h as name=value, each the
//                      least of ten samples over a second
//   ledger-entry-cost  writes a batch of ledger entries: "ledger-entry-us US entries N",
//                      US the UI thread's microseconds per entry
//   watch              then one line "PORT PIN GRANT CLIENT SECRET INTERVAL": opens the
//                      spectating viewer on the seat endpoint at 127.0.0.1:PORT (PIN its
//                      certificate's SHA-1, SECRET the grant's key, both in hexadecimal;
//                      INTERVAL in seconds): "watching" once its first frame is drawn
//   unwatch            the page's "관전 닫기": "unwatched"
//   quit
// It looks at the controller only while a step is under way, so that it adds nothing to
// the idle figures; the times it reports come from signals, not from its polling.
class BenchDriver : public QObject
{
    Q_OBJECT

public:
    explicit BenchDriver(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Expecting
    {
        command,
        memberId,
        password,
        viewerLine,
    };

    void readInput();
    void handle(const QString &line);
    void logIn(const QString &memberId, const QString &password);
    void submitLogIn(const QString &memberId, const QString &password);
    void connectSeat(bool afterServerEnd);
    void awaitServerEnd();
    void checkTime(bool elapsedMode);
    struct Sample
    {
        ProcessCounts counts;
        QStringList timers;
        QStringList descriptors;
    };
    static constexpr qsizetype samplesPerCount = 10;

    void reportCounts();
    Sample sampleCounts() const;
    void takeSample();
    void measureLedgerEntry();
    void openViewer(const QString &parameters);
    void closeViewer();
    void watchForConnectorStart();
    // Polls `check` until it gives a result, then hands it to `then` (by default the
    // answer to print); past the limit it answers that it timed out.
    void awaitAnswer(std::function<QString()> check, std::chrono::milliseconds limit,
                     std::function<void(const QString &)> then = {});
    void poll();
    void answer(const QString &line);
    LauncherController *controller() const;
    QObject *part(const char *property) const;

    QQuickWindow *m_window;
    QSocketNotifier m_input;
    QByteArray m_buffer;
    Expecting m_expecting = Expecting::command;
    QString m_memberId;
    bool m_firstFrameShown = false;
    qint64 m_framesDrawn = 0;
    QTimer m_poll;
    std::function<QString()> m_check;
    std::function<void(const QString &)> m_then;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer m_sampling;
    QList<Sample> m_samples;
    QPointer<QObject> m_watchedSupervisor;
    qint64 m_connectorStartedNs = 0;
    qint64 m_endDrawnNs = 0;
    QMetaObject::Connection m_endWatch;
};

} // namespace kavnir::bench
