#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

class QHttpServer;
class QSslCertificate;

namespace kavnir::standin {

// The fields of an url-encoded form body, in wire order.
QList<std::pair<QString, QString>> decodeForm(QByteArray body);

// The value of an HTTP Date header for the time.
QByteArray httpDate(const QDateTime &time = QDateTime::currentDateTimeUtc());

// Serves HTTPS on the loopback address with the certificate and key read from their files;
// the port it listens on, 0 when a file cannot be read or the port is taken. `served`, when
// given, receives the certificate the clients will see.
quint16 listenOverTls(QHttpServer &server, quint16 port, const QString &certificateFile,
                      const QString &keyFile, QSslCertificate *served = nullptr);

} // namespace kavnir::standin
