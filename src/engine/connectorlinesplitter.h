#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavnir {

// Cuts a child's output stream into UTF-8 lines at LF, CR LF or CR, however the bytes
// are chunked on the way. Malformed UTF-8 is replaced, never fatal.
class ConnectorLineSplitter
{
public:
    QStringList feed(const QByteArray &bytes);

    // The last line when the stream ended without a line end.
    std::optional<QString> finish();

private:
    QByteArray m_pending;
    bool m_afterCr = false;
};

} // namespace kavnir
