#include "controller/notifier.h"

#include "common/signalwait.h"
#include "common/timings.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace kavnir {

namespace {
QStringList splitLines(const QString &text)
{
    return text.split(u'|');
}
} // namespace

Notifier::Notifier(QObject *parent)
    : QObject(parent)
    , m_toasts(this)
    , m_timedMessages(this)
{}

void Notifier::showToast(const QString &text, std::optional<std::chrono::milliseconds> duration,
                         const QColor &borderColor)
{
    const int id = nextId();
    m_toasts.append(Notification{id, QString(), splitLines(text), borderColor});
    QTimer::singleShot(duration.value_or(timings().toastDefault), this,
                       [this, id] { m_toasts.remove(id); });
}

QCoro::Task<void> Notifier::showTimedMessage(QString text, std::chrono::milliseconds duration,
                                             QString title)
{
    const int id = nextId();
    m_timedMessageDurations.insert(id, duration);
    m_timedMessages.append(Notification{id, title, splitLines(text), QColor()});
    // Closing only ever happens on a later event-loop turn, so the signal cannot be
    // missed between the append above and the wait below. A message that is never shown
    // (no window to draw it) closes itself once its time and a grace have passed, so its
    // waiter is never left hanging.
    QPointer<Notifier> self(this);
    QDeadlineTimer deadline(duration + timings().timedMessageShowGrace);
    while (self && !deadline.hasExpired()) {
        co_await waitForAnySignal(this, std::chrono::milliseconds(deadline.remainingTime()),
                                  &Notifier::timedMessageClosed);
        if (self && !m_timedMessages.contains(id))
            co_return;
    }
    if (self)
        closeTimedMessage(id);
}

void Notifier::timedMessageShown(int id)
{
    // Only the first showing starts the clock.
    if (!m_timedMessageDurations.contains(id))
        return;
    const auto duration = m_timedMessageDurations.take(id);
    if (!m_timedMessages.contains(id))
        return;
    QTimer::singleShot(duration, this, [this, id] { closeTimedMessage(id); });
}

void Notifier::closeTimedMessage(int id)
{
    m_timedMessageDurations.remove(id);
    if (m_timedMessages.remove(id))
        Q_EMIT timedMessageClosed(id);
}

} // namespace kavnir
