/*
 * Checks the POSIX signature verifier and elevated runner against real files in temporary folders.
 * Most signature tests build a patterned program, sign it with one of several test certificates,
 * write it out and compare the verdict with the expected one. A verified program is then followed
 * to the copy that would be started, to show that later changes on disk do not reach it. The
 * runner tests start a helper installer and read the log it writes.
 */
#include "platform/posix/posixcodesignature.h"
#include "platform/posix/posixelevatedrunner.h"
#include "publisherkeypin.h"
#include "standininstallersigner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::platform;

namespace {

enum class Signer
{
    publisher,
    other,
    // The publisher's name on another key.
    impostor,
    none,
};

// Pins both the name and the key hash. The table rows below derive their weaker or altered pins
// from this one.
const PublisherPin publisher{"Ortelin Co., Ltd.", kavnir::build::installerPublisherKeySha256};

QByteArray program()
{
    // The size matters to the table below: an offset of 150000 or more lands in the data that
    // signing appends.
    QByteArray bytes(150000, '\0');
    // Gives 0, 31, 62 and so on up to 248, then wraps to 28. The pattern repeats after 251 bytes,
    // so neighbouring bytes differ and a shifted or shortened copy does not compare equal.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    return bytes;
}

QByteArray signedBy(Signer signer, const QByteArray &bytes)
{
    switch (signer) {
    case Signer::publisher:
        return standin::signInstaller(bytes, QStringLiteral(KAVNIR_SIGNING_PUBLISHER_CERT),
                                      QStringLiteral(KAVNIR_SIGNING_PUBLISHER_KEY));
    case Signer::other:
        return standin::signInstaller(bytes, QStringLiteral(KAVNIR_SIGNING_OTHER_CERT),
                                      QStringLiteral(KAVNIR_SIGNING_OTHER_KEY));
    case Signer::impostor:
        return standin::signInstaller(bytes, QStringLiteral(KAVNIR_SIGNING_IMPOSTOR_CERT),
                                      QStringLiteral(KAVNIR_SIGNING_IMPOSTOR_KEY));
    case Signer::none:
        // Leaves the switch and returns the bytes unsigned.
        break;
    }
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which lets a test poll for a log that does not
    // exist yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

// QTest stores column values as QVariant, so these types need a metatype declaration, made outside
// any namespace.
Q_DECLARE_METATYPE(Signer)
Q_DECLARE_METATYPE(kavnir::platform::PublisherPin)
Q_DECLARE_METATYPE(kavnir::platform::SignatureVerdict)

class TestCodeSignature : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    PosixCodeSignature m_verifier{KAVNIR_SIGNING_ROOT_FILE};

    QString path(const char *name) const { return m_folder.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void verdicts_data()
    {
        QTest::addColumn<Signer>("signer");
        // -1 leaves the file alone, 0 and up counts from the start, and lower values count from
        // the end. The last byte therefore cannot be chosen from the end.
        QTest::addColumn<int>("flipAt");
        QTest::addColumn<PublisherPin>("expected");
        QTest::addColumn<SignatureVerdict>("verdict");
        // A pin with an empty key hash is matched by name alone.
        const PublisherPin nameOnly{publisher.name, {}};
        QTest::newRow("pinned publisher")
            << Signer::publisher << -1 << publisher << SignatureVerdict::trusted;
        QTest::newRow("pinned name without a key pin")
            << Signer::publisher << -1 << nameOnly << SignatureVerdict::trusted;
        QTest::newRow("another publisher of the same root")
            << Signer::other << -1 << publisher << SignatureVerdict::wrongPublisher;
        QTest::newRow("the publisher's name on another key")
            << Signer::impostor << -1 << publisher << SignatureVerdict::wrongPublisher;
        // The pin holds nothing that tells the two keys apart, so this file passes. The row above
        // shows the key hash turning the same file away.
        QTest::newRow("the publisher's name on another key, name pinned alone")
            << Signer::impostor << -1 << nameOnly << SignatureVerdict::trusted;
        // The hash is compared as text, so the same digits in capitals do not match.
        QTest::newRow("key pinned in capitals")
            << Signer::publisher << -1
            << PublisherPin{publisher.name,
                            QByteArray::fromStdString(publisher.keySha256).toUpper().toStdString()}
            << SignatureVerdict::wrongPublisher;
        QTest::newRow("pinned name differs in case")
            << Signer::publisher << -1 << PublisherPin{"ortelin co., ltd.", publisher.keySha256}
            << SignatureVerdict::wrongPublisher;
        // An empty pin must match nobody; it is not a wildcard.
        QTest::newRow("empty pin")
            << Signer::publisher << -1 << PublisherPin{} << SignatureVerdict::wrongPublisher;
        QTest::newRow("program byte changed")
            << Signer::publisher << 1000 << publisher << SignatureVerdict::untrusted;
        // 300 bytes past the end of the 150000-byte program, so the program itself stays intact
        // and the damage is in what signing added.
        QTest::newRow("certificate byte changed")
            << Signer::publisher << 150300 << publisher << SignatureVerdict::untrusted;
        // Counted from the end: inside the signature, before the lengths and the mark.
        QTest::newRow("signature byte changed")
            << Signer::publisher << -30 << publisher << SignatureVerdict::untrusted;
        QTest::newRow("not signed")
            << Signer::none << -1 << publisher << SignatureVerdict::untrusted;
    }

    void verdicts()
    {
        QFETCH(Signer, signer);
        QFETCH(int, flipAt);
        QFETCH(PublisherPin, expected);
        QFETCH(SignatureVerdict, verdict);
        QByteArray bytes = signedBy(signer, program());
        // An empty result would mean that signing failed, and the verdict would then say nothing
        // about the verifier.
        QVERIFY(!bytes.isEmpty());
        if (flipAt != -1) {
            // For -30 in a file of 152000 bytes this gives 151970.
            const qsizetype at = flipAt >= 0 ? flipAt : bytes.size() + flipAt;
            // Flipping one bit guarantees a different byte, whatever stood there before.
            bytes[at] = char(bytes[at] ^ 0x01);
        }
        QVERIFY(writeFile(path("setup.exe"), bytes));
        const SignatureCheck check =
            m_verifier.openVerified(path("setup.exe").toStdString(), expected);
        QCOMPARE(check.verdict, verdict);
        // A program is handed out exactly when the verdict is trusted, so a caller cannot start a
        // file that was turned down.
        QCOMPARE(check.program != nullptr, verdict == SignatureVerdict::trusted);
    }

    void certificateFromAnotherRootIsNotTrusted()
    {
        QVERIFY(writeFile(path("setup.exe"), signedBy(Signer::publisher, program())));
        // The file and the pin are the ones that pass elsewhere; the root is the sole difference,
        // so the verdict must come from it.
        PosixCodeSignature strangerRoot(KAVNIR_STANDIN_CA_FILE);
        QCOMPARE(strangerRoot.openVerified(path("setup.exe").toStdString(), publisher).verdict,
                 SignatureVerdict::untrusted);
    }

    void missingFileIsUnreadable()
    {
        // The folder is shared by the tests of this class, and none of them writes this name.
        QCOMPARE(m_verifier.openVerified(path("nothing.exe").toStdString(), publisher).verdict,
                 SignatureVerdict::unreadable);
    }

    // What starts is what was checked, whatever happens to the file on disk afterwards.
    void startedCopyIsTheVerifiedProgram()
    {
        QVERIFY(writeFile(path("setup.exe"), signedBy(Signer::publisher, program())));
        const SignatureCheck check =
            m_verifier.openVerified(path("setup.exe").toStdString(), publisher);
        // Stops the test before the null pointer would be used below.
        QVERIFY(check.program);
        QVERIFY(writeFile(path("setup.exe"), QByteArray("#!/bin/sh\necho swapped\n")));
        const QString started = QString::fromStdString(check.program->startPath());
        // The copy equals the bare program: the appended signature is not part of what starts.
        QCOMPARE(readAll(started), program());
        QFile copy(started);
        // The system may refuse to open the copy for writing, which is fine too. If it does open,
        // the write must fail, and Unbuffered makes that show at once instead of the byte waiting
        // in Qt's buffer.
        if (copy.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            QCOMPARE(copy.write("x"), qint64(-1));
        QCOMPARE(readAll(started), program());
    }

    void elevatedStartKeepsQuotedValuesWhole()
    {
        // Both the folder and the log name contain spaces, so splitting the parameters at each
        // space would cut the quoted path apart. QTemporaryDir replaces the run of X characters
        // with a unique suffix.
        QTemporaryDir spaced(QDir::tempPath() + u"/kavnir update XXXXXX"_qs);
        const QString log = spaced.filePath(u"install log.txt"_qs);
        PosixElevatedRunner runner;
        const ElevatedStart start = runner.start(
            KAVNIR_STANDIN_INSTALLER_FILE,
            "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /SP- /LOG=\"" + log.toStdString() + "\"",
            spaced.path().toStdString());
        QVERIFY(start.accepted);
        // The log is written by another process, so it is polled for up to 10 seconds. Waiting for
        // the final newline avoids reading a half-written line.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(log).endsWith('\n'), 10000);
        QVERIFY2(readAll(log).startsWith("ran elevated=yes silent=yes"), readAll(log).constData());
    }

    void elevatedStartOfAMissingProgramIsRefused()
    {
        PosixElevatedRunner runner;
        // The failure has to be reported by start() itself, since this call does not wait for a
        // result.
        QVERIFY(!runner.start(path("missing").toStdString(), "/VERYSILENT", "").accepted);
    }
};

QTEST_GUILESS_MAIN(TestCodeSignature)
#include "tst_codesignature.moc"
