/*
 * Tests the byte protection wrappers and the atomic file replacement that sit on top of the
 * platform services. Before each test init() makes an empty folder and installs an AES-GCM
 * protector whose key file lies inside it; cleanup() takes them down in reverse. Tests then call
 * the wrappers, which reach the protector through the service override, and some swap in a second
 * protector or a fake. Errors arrive as exceptions, which failureOf() turns into text that can be
 * compared.
 */
#include "common/launchererror.h"
#include "fakeplatform.h"
#include "platform/platformservices.h"
#include "platform/posix/gcmdataprotector.h"
#include "system/dataprotection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using kavnir::platform::GcmDataProtector;
using kavnir::platform::ProtectionError;

Q_DECLARE_METATYPE(ProtectionError)

namespace {

// Shared by changed blobs, a foreign key, a damaged key file and a general system failure, so a
// caller cannot tell these apart by the message.
const QString failedText = u"Windows DPAPI 처리에 실패했습니다."_qs;

// The Korean text a call failed with, or "" when it did not fail.
template<typename Call>
QString failureOf(Call call)
{
    try {
        call();
    } catch (const kavnir::InvalidArgumentError &error) {
        // The prefix keeps a rejected argument apart from an ordinary message: for the argument
        // "input" the result is "invalid:input". Exceptions outside these two handlers pass
        // through to the test.
        return u"invalid:"_qs + error.argument();
    } catch (const kavnir::LauncherError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestDataProtection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void roundTripGivesTheBytesBack_data();
    void roundTripGivesTheBytesBack();
    void keyFileIsPrivateAndReused();
    void protectingTwiceGivesDifferentBlobs();
    void anyChangedByteIsRefused_data();
    void anyChangedByteIsRefused();
    void anotherUsersKeyIsRefused();
    void blobShapeIsToldFromPlainBytes();
    void damagedKeyFileIsRefusedAndKept();
    void emptyInputCallsNothing();
    void nativeFailuresBecomeKoreanErrors_data();
    void nativeFailuresBecomeKoreanErrors();
    void replaceOntoAnExistingFile();
    void replaceWithAMissingSourceIsFalse();
    void replaceIntoAMissingFolderIsFalse();
    void replacePathMemoryFailureIsAnError();

private:
    QString keyPath() const { return m_dir->filePath(u"keys/protection.key"_qs); }
    // The caller keeps ownership; the override just points at the protector.
    void useProtector(kavnir::platform::DataProtector *protector);

    // Members are destroyed in reverse order, so the override goes before the protector it points
    // to, and the protector before the folder holding its key.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<GcmDataProtector> m_protector;
    std::unique_ptr<kavnir::platform::ScopedServicesOverride> m_override;
};

void TestDataProtection::init()
{
    // A new folder for each test means that no key file carries over from the one before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_protector = std::make_unique<GcmDataProtector>(keyPath().toStdString());
    useProtector(m_protector.get());
}

void TestDataProtection::cleanup()
{
    // The override goes first because it still refers to the protector.
    m_override.reset();
    m_protector.reset();
    m_dir.reset();
}

void TestDataProtection::useProtector(kavnir::platform::DataProtector *protector)
{
    // The old override must end before the services are read and a new one is built. Without this
    // line the assignment below would destroy the old one after the new one had been set up, out
    // of nesting order.
    m_override.reset();
    // Works on a copy, so the other services stay as they are and just the protector changes.
    kavnir::platform::Services services = kavnir::platform::services();
    services.dataProtector = protector;
    m_override = std::make_unique<kavnir::platform::ScopedServicesOverride>(services);
}

void TestDataProtection::roundTripGivesTheBytesBack_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("single byte") << QByteArray("x");
    QTest::newRow("single zero byte") << QByteArray(1, '\0');
    QTest::newRow("record") << QByteArray(R"({"sessionKey":"abc","ownerGeneration":3})");
    QByteArray large(70000, '\0');
    // 31 is odd, so 256 positions in a row hold each byte value once, zero included, starting 7,
    // 38, 69.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 + 7);
    QTest::newRow("large") << large;
}

void TestDataProtection::roundTripGivesTheBytesBack()
{
    QFETCH(QByteArray, plain);
    const QByteArray blob = kavnir::protectWithDpapi(plain);
    // A single byte can turn up in the blob by chance, so the search is meaningful for longer
    // input alone.
    QVERIFY(!blob.contains(plain) || plain.size() == 1);
    QCOMPARE(kavnir::unprotectWithDpapi(blob), plain);
}

void TestDataProtection::keyFileIsPrivateAndReused()
{
    const QByteArray blob = kavnir::protectWithDpapi("secret");
    struct stat info
    {
    };
    // Nothing in the test created the key file or its folder, so finding it shows that protecting
    // made both.
    QCOMPARE(::stat(QFile::encodeName(keyPath()).constData(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for anyone else.
    QCOMPARE(info.st_mode & 0777, 0600u);
    QCOMPARE(info.st_size, 32);
    // A new protector on the same key file (the next run) opens the old blob.
    GcmDataProtector nextRun(keyPath().toStdString());
    useProtector(&nextRun);
    QCOMPARE(kavnir::unprotectWithDpapi(blob), QByteArray("secret"));
}

void TestDataProtection::protectingTwiceGivesDifferentBlobs()
{
    // Equal blobs would reveal equal contents, and in GCM using a nonce twice with one key breaks
    // its protection.
    QVERIFY(kavnir::protectWithDpapi("same") != kavnir::protectWithDpapi("same"));
}

void TestDataProtection::anyChangedByteIsRefused_data()
{
    QTest::addColumn<int>("position");
    // The rows walk through the blob from front to back, so that a change in each named part is
    // caught. -1 stands for the last byte, whose offset depends on the text length.
    QTest::newRow("header") << 0;
    QTest::newRow("version") << 4;
    QTest::newRow("nonce") << 8;
    QTest::newRow("cipher text") << 18;
    QTest::newRow("tag") << -1;
}

void TestDataProtection::anyChangedByteIsRefused()
{
    QFETCH(int, position);
    QByteArray blob = kavnir::protectWithDpapi("recovery record");
    const int index = position < 0 ? blob.size() - 1 : position;
    blob[index] = char(blob[index] ^ 0x01);
    QCOMPARE(failureOf([&] { kavnir::unprotectWithDpapi(blob); }), failedText);
    // A blob cut to 20 bytes and text that was never a blob must fail with the same message as a
    // changed one.
    QCOMPARE(failureOf([&] { kavnir::unprotectWithDpapi(blob.left(20)); }), failedText);
    QCOMPARE(failureOf([&] { kavnir::unprotectWithDpapi("not a blob"); }), failedText);
}

void TestDataProtection::anotherUsersKeyIsRefused()
{
    const QByteArray blob = kavnir::protectWithDpapi("mine");
    // A key path of its own plays the other user, so the key that sealed the blob is not found
    // there.
    GcmDataProtector otherUser(m_dir->filePath(u"other/protection.key"_qs).toStdString());
    useProtector(&otherUser);
    QCOMPARE(failureOf([&] { kavnir::unprotectWithDpapi(blob); }), failedText);
}

void TestDataProtection::blobShapeIsToldFromPlainBytes()
{
    const QByteArray blob = kavnir::protectWithDpapi("remembered");
    QVERIFY(kavnir::isProtectedBlob(blob));
    // Damaged or another user's: still a blob, so no reader may take it for plain text.
    QByteArray damaged = blob;
    damaged[damaged.size() - 1] = char(damaged.back() ^ 0x01);
    QVERIFY(kavnir::isProtectedBlob(damaged));
    QVERIFY(!kavnir::isProtectedBlob("remembered"));
    // The first 20 bytes keep the header but are too short for a whole blob, so the header alone
    // is not enough.
    QVERIFY(!kavnir::isProtectedBlob(blob.left(20)));
    QVERIFY(!kavnir::isProtectedBlob(QByteArray()));
}

void TestDataProtection::damagedKeyFileIsRefusedAndKept()
{
    // QFile does not create folders, and the protector has not run yet in this test to make this
    // one.
    QVERIFY(QDir().mkpath(m_dir->filePath(u"keys"_qs)));
    QFile key(keyPath());
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write("short");
    key.close();
    QCOMPARE(failureOf([&] { kavnir::protectWithDpapi("x"); }), failedText);
    QVERIFY(key.open(QIODevice::ReadOnly));
    // Writing a fresh key over the damaged file would end any chance of restoring it, and with it
    // the blobs sealed under it.
    QCOMPARE(key.readAll(), QByteArray("short"));
}

void TestDataProtection::emptyInputCallsNothing()
{
    kavnir::test::FakeDataProtector fake;
    useProtector(&fake);
    QCOMPARE(failureOf([] { kavnir::protectWithDpapi({}); }), u"invalid:input"_qs);
    QCOMPARE(failureOf([] { kavnir::unprotectWithDpapi({}); }), u"invalid:input"_qs);
    // The fake counts a call before anything else, so 0 shows that the wrappers turned the empty
    // input away themselves.
    QCOMPARE(fake.calls, 0);
    // The stand-in refuses it on its own as well.
    QCOMPARE(m_protector->protect({}).error, ProtectionError::emptyInput);
}

void TestDataProtection::nativeFailuresBecomeKoreanErrors_data()
{
    QTest::addColumn<ProtectionError>("failure");
    QTest::addColumn<QString>("message");
    // The two memory failures have messages of their own, while the system failure uses the
    // general one.
    QTest::newRow("input memory") << ProtectionError::inputMemory
                                  << u"DPAPI 입력 메모리를 준비하지 못했습니다."_qs;
    QTest::newRow("output memory")
        << ProtectionError::outputMemory << u"DPAPI 출력 메모리를 준비하지 못했습니다."_qs;
    QTest::newRow("system") << ProtectionError::systemFailure << failedText;
}

void TestDataProtection::nativeFailuresBecomeKoreanErrors()
{
    QFETCH(ProtectionError, failure);
    QFETCH(QString, message);
    kavnir::test::FakeDataProtector fake;
    useProtector(&fake);
    // While no failure is set the fake turns "ab" into "ba" and back, which shows that both
    // wrappers pass the bytes through.
    QCOMPARE(kavnir::unprotectWithDpapi(kavnir::protectWithDpapi("ab")), QByteArray("ab"));
    fake.failure = failure;
    QCOMPARE(failureOf([] { kavnir::protectWithDpapi("ab"); }), message);
    QCOMPARE(failureOf([] { kavnir::unprotectWithDpapi("ab"); }), message);
}

void TestDataProtection::replaceOntoAnExistingFile()
{
    const QString from = m_dir->filePath(u"record.tmp"_qs);
    const QString to = m_dir->filePath(u"record"_qs);
    for (const auto &[path, content] :
         {std::pair{from, QByteArray("new")}, std::pair{to, QByteArray("old")}}) {
        // Declared inside the loop so that the file is flushed and closed before the replacement
        // starts.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(kavnir::replaceFileAtomically(from, to));
    // The source must be gone afterwards: it is moved into place, not copied.
    QVERIFY(!QFile::exists(from));
    QFile target(to);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("new"));
}

void TestDataProtection::replaceWithAMissingSourceIsFalse()
{
    const QString to = m_dir->filePath(u"record"_qs);
    QFile target(to);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("kept");
    target.close();
    QVERIFY(!kavnir::replaceFileAtomically(m_dir->filePath(u"missing.tmp"_qs), to));
    QVERIFY(target.open(QIODevice::ReadOnly));
    // A failed replacement must leave the old target as it was.
    QCOMPARE(target.readAll(), QByteArray("kept"));
}

void TestDataProtection::replaceIntoAMissingFolderIsFalse()
{
    const QString from = m_dir->filePath(u"record.tmp"_qs);
    QFile source(from);
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    QVERIFY(!kavnir::replaceFileAtomically(from, m_dir->filePath(u"no/such/folder/record"_qs)));
    // The new content survives the failure, so the caller can try again.
    QVERIFY(QFile::exists(from));
}

void TestDataProtection::replacePathMemoryFailureIsAnError()
{
    kavnir::test::FakeFileSystem fake;
    fake.replaceOutcome = kavnir::platform::ReplaceOutcome::pathMemory;
    kavnir::platform::Services services = kavnir::platform::services();
    services.fileSystem = &fake;
    // Nested inside the override from init() and released first, at the end of this function. The
    // fake is declared earlier and so outlives it.
    kavnir::platform::ScopedServicesOverride override(services);
    QCOMPARE(failureOf([] { kavnir::replaceFileAtomically(u"a"_qs, u"b"_qs); }),
             u"파일 경로 메모리를 준비하지 못했습니다."_qs);
    // The override points at the fake, so a changed outcome takes effect without a new override. A
    // refusal returns false, whereas the memory failure above throws.
    fake.replaceOutcome = kavnir::platform::ReplaceOutcome::refused;
    QVERIFY(!kavnir::replaceFileAtomically(u"a"_qs, u"b"_qs));
}

QTEST_GUILESS_MAIN(TestDataProtection)
#include "tst_dataprotection.moc"
