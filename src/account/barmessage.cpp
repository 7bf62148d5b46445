/*
 * Shows a text until a single-shot timer clears it; each new text restarts the timer, so it gets
 * its full duration.
 */
#include "account/barmessage.h"

namespace kavnir {

BarMessage::BarMessage(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_text.clear();
        Q_EMIT changed();
    });
}

void BarMessage::show(const QString &text, std::chrono::milliseconds duration)
{
    m_text = text;
    m_timer.start(duration);
    Q_EMIT changed();
}

} // namespace kavnir
