/*
 * Runs isTrustedLoopbackCertificate over a table of addresses, CA settings and certificate lists
 * and compares the verdicts. The function takes just the address and the certificates, so
 * acceptance() hands it the CA through an environment variable, set or removed per row and written
 * back by a scope guard.
 */
#include "service/loopbackcertificate.h"
#include "service/serviceendpoint.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace kavnir;

namespace {

QList<QSslCertificate> certificatesIn(const char *path)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read with the default PEM format; a file without a PEM certificate gives an empty list, as
    // does one that can't be opened.
    return QSslCertificate::fromData(file.readAll());
}

} // namespace

// Which certificates the notice pages' browser may accept although the system's trust
// store rejected them: only the stand-in's, only on loopback, only with its CA named.
class TestLoopbackCertificate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptance_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("caNamed");
        QTest::addColumn<QString>("chain");
        QTest::addColumn<bool>("accepted");
        const QString page = u"/client/notice111.html"_qs;
        QTest::newRow("stand-in on loopback")
            << u"https://127.0.0.1:4443"_qs + page << true << u"server"_qs << true;
        QTest::newRow("localhost")
            << u"https://localhost:4443"_qs + page << true << u"server"_qs << true;
        // The certificate and CA setting match the accepted rows, so the refusal has to come from
        // the address.
        QTest::newRow("same certificate, another host")
            << u"https://notices.example"_qs + page << true << u"server"_qs << false;
        QTest::newRow("no CA named")
            << u"https://127.0.0.1:4443"_qs + page << false << u"server"_qs << false;
        QTest::newRow("signed by someone else")
            << u"https://127.0.0.1:4443"_qs + page << true << u"foreign"_qs << false;
        QTest::newRow("no certificate")
            << u"https://127.0.0.1:4443"_qs + page << true << u"none"_qs << false;
    }

    void acceptance()
    {
        QFETCH(QString, url);
        QFETCH(bool, caNamed);
        QFETCH(QString, chain);
        QFETCH(bool, accepted);
        const QByteArray saved = qgetenv(serviceCaFileEnvironment);
        // Runs on early returns too, so a failed check can't leave this row's setting to the next.
        const auto restore = qScopeGuard([&saved] { qputenv(serviceCaFileEnvironment, saved); });
        if (caNamed)
            qputenv(serviceCaFileEnvironment, KAVNIR_STANDIN_CA_FILE);
        else
            qunsetenv(serviceCaFileEnvironment);
        QList<QSslCertificate> certificates;
        if (chain == u"server")
            certificates = certificatesIn(KAVNIR_STANDIN_CERT_FILE);
        else if (chain == u"foreign")
            certificates = certificatesIn(KAVNIR_SIGNING_ROOT_FILE);
        // A missing certificate file would give an empty list and let the refusing rows pass for
        // the wrong reason.
        QVERIFY(chain == u"none" || !certificates.isEmpty());
        QCOMPARE(isTrustedLoopbackCertificate(QUrl(url), certificates), accepted);
    }
};

QTEST_GUILESS_MAIN(TestLoopbackCertificate)
#include "tst_loopbackcertificate.moc"
