/*
 * Buffers bytes until a line end arrives, so partial lines and split UTF-8 characters carry over
 * between feed calls; finish hands out the rest.
 */
#include "engine/connectorlinesplitter.h"

namespace kavnir {

QStringList ConnectorLineSplitter::feed(const QByteArray &bytes)
{
    QStringList lines;
    for (char byte : bytes) {
        // An LF after a CR belongs to the same line end, even across chunks: "a\r" then "\nb"
        // yields only "a" so far.
        if (m_afterCr) {
            m_afterCr = false;
            if (byte == '\n') {
                continue;
            }
        }
        if (byte == '\n' || byte == '\r') {
            lines << QString::fromUtf8(m_pending);
            m_pending.clear();
            m_afterCr = byte == '\r';
            continue;
        }
        m_pending += byte;
    }
    return lines;
}

std::optional<QString> ConnectorLineSplitter::finish()
{
    m_afterCr = false;
    if (m_pending.isEmpty()) {
        return std::nullopt;
    }
    const QString last = QString::fromUtf8(m_pending);
    m_pending.clear();
    return last;
}

} // namespace kavnir
