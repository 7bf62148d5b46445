/*
 * Turns raw input into what an HTTP server and its clients exchange: form bodies become name and
 * value pairs, times become header text, and PEM files become a TLS listener. The functions share
 * no state and can be called in any order.
 */
#include "standinhttp.h"

#include <QFile>
#include <QHttpServer>
#include <QLocale>
#include <QSslCertificate>
#include <QSslKey>

namespace kavnir::standin {

// Decoded here rather than with the launcher's own helper, so that a fault in the
// launcher's encoding shows up instead of cancelling out.
QList<std::pair<QString, QString>> decodeForm(QByteArray body)
{
    QList<std::pair<QString, QString>> fields;
    // Has to come before the percent decoding: a real plus sign arrives as %2B and would end up a
    // space if the order were swapped.
    body.replace('+', ' ');
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        const auto decode = [](const QByteArray &part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
        };
        // Only the first equals sign splits, so "a=b=c" gives "a" and "b=c", while a bare "a" gets
        // a null value.
        fields.append({decode(equals < 0 ? pair : pair.left(equals)),
                       equals < 0 ? QString() : decode(pair.mid(equals + 1))});
    }
    return fields;
}

QByteArray httpDate(const QDateTime &time)
{
    // The C locale keeps day and month names English on any system, and GMT is literal text, hence
    // the conversion to UTC first.
    return QLocale::c()
        .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

quint16 listenOverTls(QHttpServer &server, quint16 port, const QString &certificateFile,
                      const QString &keyFile, QSslCertificate *served)
{
    QFile certificateBytes(certificateFile);
    QFile key(keyFile);
    if (!certificateBytes.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return 0;
    const QSslCertificate certificate(certificateBytes.readAll());
    // Filled before listening, so the caller has the certificate even when the port turns out to
    // be taken.
    if (served)
        *served = certificate;
    server.sslSetup(certificate, QSslKey(key.readAll(), QSsl::Rsa));
    return server.listen(QHostAddress::LocalHost, port);
}

} // namespace kavnir::standin
