#pragma once

#include <QObject>
#include <QTimer>

namespace kavnir {

// Whole seconds before the login button may be pressed again; 0 when idle. Owned by the
// controller, which rebuilds on every change.
class LoginRetryCountdown : public QObject
{
    Q_OBJECT

public:
    explicit LoginRetryCountdown(QObject *parent = nullptr);

    int seconds() const { return m_seconds; }

    // Replaces a running countdown.
    void start(int seconds);
    void cancel();

Q_SIGNALS:
    void secondsChanged();

private:
    void tick();
    void setSeconds(int seconds);

    QTimer m_timer;
    int m_seconds = 0;
};

} // namespace kavnir
