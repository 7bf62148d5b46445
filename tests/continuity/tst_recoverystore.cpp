/*
 * Checks that recovery records survive protection, damage and failed writes, using real files in a
 * temporary folder that init() makes anew for each test row. Most tests build a RecoveryStore on
 * that folder, write through it or lay raw bytes in the record's place, and then compare what the
 * store reads back with what is on disk. Faults are brought in through a DataProtectionBinding
 * with one function replaced, so the rest of the path runs as usual. Several device id tests call
 * loadOrCreateDeviceId() twice, because an id that changed from call to call would pass a single
 * check.
 */
#include "common/launchererror.h"
#include "continuity/artifactstatus.h"
#include "continuity/recoverystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;

namespace {

// The smallest record a typed read can hand back. The parser in typedReadTellsMissingFromDamaged()
// sets v to 1, and the test only looks at whether a record came back.
struct TestRecord
{
    int v = 0;
};

// Picks the one step of a write that failedWriteKeepsTheOldRecord() breaks: protecting, reading
// back the temporary file, or replacing the old record.
enum class Fault
{
    emptyProtection,
    readBackNotAnObject,
    readBackNotUtf8,
    replaceRefused
};

// Puts bytes on disk without going through the store, so a test can plant content the store would
// not write itself. By default a failed check here marks the test as failed but returns only from
// this helper, not from the test that called it.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty file, so a comparison means
// something only when the file is known to hold bytes.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Written by hand rather than by the writer under test.
QByteArray deviceRecord(const QByteArray &id)
{
    // The id goes in unescaped, so it must hold no quotes or backslashes. The spacing and key
    // order matter too, since deviceIdIsCreatedOnce() compares these exact bytes with what the
    // store wrote.
    return "{\"v\":1,\"device_id\":\"" + id + "\"}";
}

OrderedJsonObject record(const QString &name)
{
    OrderedJsonObject object;
    object.insert(u"v"_qs, 1).insert(u"name"_qs, name);
    return object;
}

// Restores an environment variable when it leaves scope.
class ScopedEnvironment
{
public:
    // The members are initialised before the body runs, so the old value is saved before it is
    // overwritten. Only the pointer to the name is kept, which is why callers pass string
    // literals.
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    // qgetenv() returns an empty array both for an unset variable and for an empty one, so
    // m_wasSet decides between putting a value back and removing the variable.
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace

// Lets Fault travel as a test data column. The macro specialises a Qt template, so it has to stand
// outside the namespace above.
Q_DECLARE_METATYPE(Fault)

class TstRecoveryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no row sees files left by
    // another. Replacing the pointer destroys the previous folder together with its contents.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void baseFolderIsTheFirstNonEmptyVariable_data()
    {
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("expected");
        QTest::newRow("local wins") << u"C:\\L"_qs << u"C:\\R"_qs << u"C:\\L"_qs;
        QTest::newRow("empty local falls to roaming") << u""_qs << u"C:\\R"_qs << u"C:\\R"_qs;
        QTest::newRow("only local") << u"C:\\L"_qs << u""_qs << u"C:\\L"_qs;
        QTest::newRow("neither") << u""_qs << u""_qs << QString();
    }

    void baseFolderIsTheFirstNonEmptyVariable()
    {
        QFETCH(QString, localAppData);
        QFETCH(QString, appData);
        QFETCH(QString, expected);
        // An absent result is folded into an empty string, which is how the "neither" row can
        // state that there is no base folder.
        QCOMPARE(recoveryStoreBaseFolder(localAppData, appData).value_or(QString()), expected);
    }

    void openedStoreLiesUnderRoamingWhenLocalIsEmpty()
    {
        ScopedEnvironment local("LOCALAPPDATA", QByteArray());
        ScopedEnvironment roaming("APPDATA", QFile::encodeName(m_dir->path()));
        const RecoveryStore store = openRecoveryStore();
        // The store may give its path with native separators, while QTemporaryDir uses forward
        // slashes, so the path is normalised before the two are compared.
        QCOMPARE(QDir::fromNativeSeparators(store.folder()),
                 m_dir->path() + u"/kavnir123/connector"_qs);
        QCOMPARE(QFileInfo(store.parkedArtifactPath()).fileName(), u"parked_session.dpapi"_qs);
        QCOMPARE(QFileInfo(store.deviceIdArtifactPath()).fileName(), u"device_id.dpapi"_qs);
        QVERIFY2(!QFileInfo::exists(store.folder()), "opening must not create the folder");
    }

#ifndef Q_OS_WIN
    void withoutEitherVariableTheUserDataFolderStandsIn()
    {
        // Test mode points QStandardPaths at a separate location, away from the user's own data.
        // It stays on until after the comparison because the expected path is worked out under it
        // as well.
        QStandardPaths::setTestModeEnabled(true);
        ScopedEnvironment local("LOCALAPPDATA", QByteArray());
        ScopedEnvironment roaming("APPDATA", QByteArray());
        const RecoveryStore store = openRecoveryStore();
        QCOMPARE(store.folder(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     u"/kavnir123/connector"_qs);
        QStandardPaths::setTestModeEnabled(false);
    }
#endif

    void writtenRecordReadsBackAndCreatesTheFolder()
    {
        // Neither level of this path exists yet, so the write has to create nested folders and not
        // just the last one.
        const RecoveryStore store = makeStore(u"a/b"_qs);
        store.writeProtectedArtifact(store.handoffArtifactPath(), record(u"first"_qs));
        QCOMPARE(store.readProtectedJson(store.handoffArtifactPath()),
                 std::optional(record(u"first"_qs).toJsonObject()));
        QVERIFY(!QFileInfo::exists(store.handoffArtifactPath() + u".tmp"_qs));
    }

    void readsFromAMissingFolderAsAbsent()
    {
        const RecoveryStore store = makeStore(u"never/made"_qs);
        QCOMPARE(store.readProtectedArtifact(store.parkedArtifactPath()).status,
                 ProtectedJsonRead::Status::absent);
        // readProtectedJson() gives nullopt for a missing record and for a damaged one alike; only
        // the status from readProtectedArtifact() tells them apart.
        QCOMPARE(store.readProtectedJson(store.parkedArtifactPath()), std::nullopt);
    }

    void flippedByteMakesTheRecordUnreadable_data()
    {
        QTest::addColumn<int>("position"); // negative counts from the end
        QTest::newRow("first byte") << 0;
        QTest::newRow("middle byte") << -1000;
        QTest::newRow("last byte") << -1;
    }

    void flippedByteMakesTheRecordUnreadable()
    {
        QFETCH(int, position);
        const RecoveryStore store = makeStore();
        const QString path = store.parkedArtifactPath();
        OrderedJsonObject object = record(u"flip"_qs);
        // The padding makes the file well over 1000 bytes long, so that position -1000 falls
        // inside it.
        object.insert(u"padding"_qs, QString(2000, u'p'));
        store.writeProtectedArtifact(path, object);
        QCOMPARE(store.readProtectedArtifact(path).status, ProtectedJsonRead::Status::valid);

        QByteArray bytes = readRaw(path);
        // Turns a negative position into an offset from the end. In a file of 2300 bytes, -1000
        // becomes 1300 and -1 becomes 2299, the last byte.
        const qsizetype index = position >= 0 ? position : bytes.size() + position;
        // XOR with 0xff inverts all eight bits, so the byte is sure to differ whatever its value
        // was.
        bytes[index] = char(bytes[index] ^ 0xff);
        writeRaw(path, bytes);

        QCOMPARE(store.readProtectedArtifact(path).status, ProtectedJsonRead::Status::unreadable);
        QCOMPARE(store.readProtectedJson(path), std::nullopt);
    }

    void sizeBounds_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<ProtectedJsonRead::Status>("expected");
        // Shows that size is checked before any unprotecting: 65,536 bytes is the largest file
        // accepted and costs one call, while an empty file or one with a single byte more is
        // refused with none.
        QTest::addColumn<int>("unprotectCalls");
        QTest::newRow("0 bytes") << qint64(0) << ProtectedJsonRead::Status::unreadable << 0;
        QTest::newRow("65,536 bytes") << qint64(65536) << ProtectedJsonRead::Status::valid << 1;
        QTest::newRow("65,537 bytes")
            << qint64(65537) << ProtectedJsonRead::Status::unreadable << 0;
    }

    void sizeBounds()
    {
        QFETCH(qint64, size);
        QFETCH(ProtectedJsonRead::Status, expected);
        QFETCH(int, unprotectCalls);

        int calls = 0;
        DataProtectionBinding counting;
        // Counts the calls but still does the real work, so a file of accepted size can come out
        // valid. The lambda refers to the local counter, which is declared first and so outlives
        // the binding and the store.
        counting.unprotect = [&calls](const QByteArray &bytes) {
            ++calls;
            return unprotectWithDpapi(bytes);
        };
        const RecoveryStore store(m_dir->path(), counting);
        const QString path = store.parkedArtifactPath();
        // An empty file is written directly, because protectedRecordOfSize() cannot build anything
        // shorter than the protected frame.
        if (size == 0)
            writeRaw(path, {});
        else
            writeRaw(path, protectedRecordOfSize(size));
        // Confirms that the protection added as many bytes as protectedRecordOfSize() reckoned
        // with. Without this the rows could miss the limit by a few bytes and still pass.
        QCOMPARE(QFileInfo(path).size(), size);

        // Only calls made by the read that follows may count.
        calls = 0;
        QCOMPARE(store.readProtectedArtifact(path).status, expected);
        QCOMPARE(calls, unprotectCalls);
    }

    void typedReadTellsMissingFromDamaged_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<bool>("protect");
        QTest::addColumn<ParkedSessionArtifactStatus>("expected");
        QTest::newRow("missing") << QByteArray() << false << ParkedSessionArtifactStatus::absent;
        // QByteArray("") is empty but not null, so this row creates a file of zero bytes, while
        // the null array in the row before creates no file.
        QTest::newRow("empty file")
            << QByteArray("") << false << ParkedSessionArtifactStatus::unreadable;
        QTest::newRow("not protected for this user")
            << QByteArray("{\"v\":1}") << false << ParkedSessionArtifactStatus::unreadable;
        QTest::newRow("JSON list")
            << QByteArray("[1]") << true << ParkedSessionArtifactStatus::unreadable;
        QTest::newRow("not JSON") << QByteArray("{\"v\":") << true
                                  << ParkedSessionArtifactStatus::unreadable;
        // The byte 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so
        // the text is malformed although its JSON structure is complete.
        QTest::newRow("malformed UTF-8") << QByteArray("{\"v\":1,\"n\":\"\xc3\x28\"}") << true
                                         << ParkedSessionArtifactStatus::unreadable;
        QTest::newRow("record rule broken")
            << QByteArray("{\"v\":2}") << true << ParkedSessionArtifactStatus::unreadable;
        QTest::newRow("parser throws")
            << QByteArray("{\"v\":\"x\"}") << true << ParkedSessionArtifactStatus::unreadable;
        QTest::newRow("valid") << QByteArray("{\"v\":1}") << true
                               << ParkedSessionArtifactStatus::valid;
    }

    void typedReadTellsMissingFromDamaged()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, protect);
        QFETCH(ParkedSessionArtifactStatus, expected);
        const RecoveryStore store = makeStore();
        const QString path = store.parkedArtifactPath();
        if (!content.isNull())
            writeRaw(path, protect ? protectWithDpapi(content) : content);

        // The parser can turn a record down in two ways, by throwing FormatError or by returning
        // nullopt, and both must come out as unreadable and not escape to the caller.
        const auto read = store.readRecordArtifact<ParkedSessionArtifactStatus, TestRecord>(
            path, [](const QJsonObject &object) -> std::optional<TestRecord> {
                if (object.value(u"v"_qs).isString())
                    throw FormatError(u"v"_qs);
                // toInt() gives 0 when the key is missing or is not a number, so such records are
                // turned down here too.
                if (object.value(u"v"_qs).toInt() != 1)
                    return std::nullopt;
                return TestRecord{1};
            });
        QCOMPARE(artifactStatusText(read.status), artifactStatusText(expected));
        // A record is present exactly when the status is valid; no other status may carry one.
        QCOMPARE(read.record.has_value(), expected == ParkedSessionArtifactStatus::valid);
    }

    void failedWriteKeepsTheOldRecord_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("message"); // empty: not fixed
        QTest::newRow("protection gives nothing") << Fault::emptyProtection << u"StateError"_qs
                                                  << u"보안 저장 데이터가 비어 있습니다."_qs;
        QTest::newRow("read-back is a list") << Fault::readBackNotAnObject << u"StateError"_qs
                                             << u"보안 저장 임시 파일 검증에 실패했습니다."_qs;
        QTest::newRow("read-back is not UTF-8")
            << Fault::readBackNotUtf8 << u"FormatError"_qs << QString();
        QTest::newRow("replace refused")
            << Fault::replaceRefused << u"StateError"_qs
            << u"기존 복구표를 보존한 채 새 보안표 교체에 실패했습니다."_qs;
    }

    // A working store first writes "old", then a second store on the same folder, with one
    // function broken, tries to write "new". The error must be the expected one and the old file
    // must stay as it was. At the end the working store writes "new" to show that the failure does
    // not block later writes.
    void failedWriteKeepsTheOldRecord()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, typeName);
        QFETCH(QString, message);
        const RecoveryStore store = makeStore();
        const QString path = store.queueClaimArtifactPath();
        store.writeProtectedArtifact(path, record(u"old"_qs));
        const QByteArray oldBytes = readRaw(path);

        DataProtectionBinding failing;
        switch (fault) {
        // After this fault no temporary file may remain, unlike the two read-back faults.
        case Fault::emptyProtection:
            failing.protect = [](const QByteArray &) {
                return QByteArray();
            };
            break;
        // The write reads its temporary file back before it replaces the old record. A list is
        // valid JSON but not a record, so that check has to stop the write.
        case Fault::readBackNotAnObject:
            failing.unprotect = [](const QByteArray &) {
                return QByteArray("[1]");
            };
            break;
        case Fault::readBackNotUtf8:
            // The byte 0xff cannot occur anywhere in UTF-8, so the read-back fails at decoding,
            // before its content can be judged. That is why this row expects another error type.
            failing.unprotect = [](const QByteArray &) {
                return QByteArray("{\"a\":\"\xff\"}");
            };
            break;
        case Fault::replaceRefused:
            failing.replace = [](const QString &, const QString &) {
                return false;
            };
            break;
        }
        const RecoveryStore failingStore(store.folder(), failing);

        // Both strings stay empty if nothing is thrown, so a write that wrongly succeeds fails the
        // type comparison below.
        QString caughtType;
        QString caughtMessage;
        try {
            failingStore.writeProtectedArtifact(path, record(u"new"_qs));
        } catch (const LauncherError &error) {
            caughtType = error.typeName();
            caughtMessage = error.message();
        }
        QCOMPARE(caughtType, typeName);
        if (!message.isEmpty())
            QCOMPARE(caughtMessage, message);

        // Comparing raw bytes shows that the old file was left alone, not rewritten with equal
        // content.
        QCOMPARE(readRaw(path), oldBytes);
        QCOMPARE(store.readProtectedJson(path), std::optional(record(u"old"_qs).toJsonObject()));
        // A refused replace removes its temporary copy; a failed check leaves it for
        // the next write to take over.
        QCOMPARE(QFileInfo::exists(path + u".tmp"_qs),
                 fault != Fault::emptyProtection && fault != Fault::replaceRefused);

        // The next good write takes over any leftover temporary file.
        store.writeProtectedArtifact(path, record(u"new"_qs));
        QCOMPARE(store.readProtectedJson(path), std::optional(record(u"new"_qs).toJsonObject()));
        QVERIFY(!QFileInfo::exists(path + u".tmp"_qs));
    }

    void recordKeepsItsKeyOrder()
    {
        const RecoveryStore store = makeStore();
        OrderedJsonObject object;
        // The keys are deliberately not in alphabetical order. QJsonObject sorts its keys, so a
        // record that passed through one on its way to disk would come out as a, state, v and fail
        // the comparison.
        object.insert(u"v"_qs, 1).insert(u"state"_qs, u"parked"_qs).insert(u"a"_qs, 2);
        store.writeProtectedArtifact(store.parkedArtifactPath(), object);
        QCOMPARE(unprotectWithDpapi(readRaw(store.parkedArtifactPath())),
                 QByteArray("{\"v\":1,\"state\":\"parked\",\"a\":2}"));
    }

    void deleteFileIfExists()
    {
        const RecoveryStore store = makeStore();
        store.deleteQueueClaimArtifact(); // missing: nothing to do
        store.writeProtectedArtifact(store.queueClaimArtifactPath(), record(u"x"_qs));
        store.deleteQueueClaimArtifact();
        QVERIFY(!QFileInfo::exists(store.queueClaimArtifactPath()));
    }

    // A record that survives its deletion has to be reported, otherwise the caller would take it
    // for gone.
    void deleteThatLeavesTheFileFails()
    {
        const RecoveryStore store = makeStore();
        // A non-empty folder in the record's place cannot be removed as a file.
        QVERIFY(QDir().mkpath(store.handoffArtifactPath() + u"/inside"_qs));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, store.deleteHandoffArtifact());
        QVERIFY(QFileInfo::exists(store.handoffArtifactPath()));
    }

    void deviceIdIsCreatedOnce()
    {
        const RecoveryStore store = makeStore();
        const QString id = store.loadOrCreateDeviceId();
        QCOMPARE(id.size(), 43);
        QVERIFY(isValidDeviceId(id));
        QCOMPARE(store.loadOrCreateDeviceId(), id);
        // Unprotecting the file by hand checks the stored format itself, which reading it back
        // through the store would not show.
        QCOMPARE(unprotectWithDpapi(readRaw(store.deviceIdArtifactPath())),
                 deviceRecord(id.toLatin1()));
        // A store in another folder makes its own id, so the id belongs to the store and is not
        // derived from the computer.
        QVERIFY(store.loadOrCreateDeviceId() != makeStore(u"other"_qs).loadOrCreateDeviceId());
    }

    void whatStandsInTheDeviceIdsWayIsMovedAsideOnce_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::newRow("folder at the record") << RecoveryStore::deviceIdFileName;
        QTest::newRow("folder at the temporary copy")
            << RecoveryStore::deviceIdFileName + u".tmp"_qs;
    }

    void whatStandsInTheDeviceIdsWayIsMovedAsideOnce()
    {
        QFETCH(QString, blocked);
        const RecoveryStore store = makeStore();
        // The inner folder makes the obstacle non-empty, so it cannot be removed as an empty
        // folder, and gives the last check something that must still be there after the move.
        QVERIFY(QDir().mkpath(store.artifactPath(blocked) + u"/inside"_qs));

        const QString id = store.loadOrCreateDeviceId();
        QVERIFY(isValidDeviceId(id));
        QCOMPARE(store.loadOrCreateDeviceId(), id);
        const QStringList files =
            QDir(store.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Exactly two entries may remain: the new record and the obstacle under its new name. A
        // leftover temporary file, or a second move made by the second call, would be a third.
        QCOMPARE(files.size(), 2);
        QVERIFY(files.contains(RecoveryStore::deviceIdFileName));
        const QStringList aside = files.filter(u".unusable-"_qs);
        QCOMPARE(aside.size(), 1);
        // The new name keeps the full old name in front, so the ".tmp" row yields a name starting
        // with the record's name, then ".tmp.unusable-".
        QVERIFY(aside.constFirst().startsWith(blocked + u".unusable-"_qs));
        QVERIFY(QFileInfo::exists(store.artifactPath(aside.constFirst()) + u"/inside"_qs));
    }

    void invalidDeviceIdIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("protect");
        QTest::newRow("too short") << deviceRecord("abc") << true;
        // The number has 33 digits, which would be long enough as text, so only its JSON type can
        // be the reason for refusal.
        QTest::newRow("not text")
            << QByteArray("{\"v\":1,\"device_id\":123456789012345678901234567890123}") << true;
        // This has the 43 characters of a generated id, so the length is fine and the equals sign
        // alone makes it invalid.
        QTest::newRow("padding sign") << deviceRecord(QByteArray(42, 'a') + '=') << true;
        QTest::newRow("129 characters") << deviceRecord(QByteArray(129, 'a')) << true;
        QTest::newRow("missing key") << QByteArray("{\"v\":1}") << true;
        QTest::newRow("list") << QByteArray("[]") << true;
        QTest::newRow("damaged file") << QByteArray("\x01\x02\x03") << false;
    }

    void invalidDeviceIdIsReplaced()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, protect);
        const RecoveryStore store = makeStore();
        QVERIFY(QDir().mkpath(store.folder()));
        // Writing around the store allows malformed content. The damaged row skips protection so
        // that unprotecting itself fails.
        writeRaw(store.deviceIdArtifactPath(), protect ? protectWithDpapi(stored) : stored);

        const QString id = store.loadOrCreateDeviceId();
        QCOMPARE(id.size(), 43);
        QVERIFY(isValidDeviceId(id));
        QCOMPARE(store.loadOrCreateDeviceId(), id);
    }

    void validDeviceIdIsKept_data()
    {
        QTest::addColumn<QString>("id");
        // Stored ids need not have the 43 characters the store uses for its own; 32 and 128
        // characters are kept as well, and so are the underscore and the hyphen.
        QTest::newRow("32 characters") << u"ABCDEFGHIJKLMNOPQRSTUVWXYZ_-0123"_qs;
        QTest::newRow("128 characters") << QString(128, u'z');
    }

    void validDeviceIdIsKept()
    {
        QFETCH(QString, id);
        const RecoveryStore store = makeStore();
        OrderedJsonObject object;
        object.insert(u"v"_qs, 1).insert(u"device_id"_qs, id);
        store.writeProtectedArtifact(store.deviceIdArtifactPath(), object);
        const QByteArray before = readRaw(store.deviceIdArtifactPath());
        QCOMPARE(store.loadOrCreateDeviceId(), id);
        // Unchanged bytes show that a valid id is only read, never written again.
        QCOMPARE(readRaw(store.deviceIdArtifactPath()), before);
    }

    // An id that could not be saved must not be handed out, since the next call would come up with
    // a different one.
    void deviceIdThatCannotBeWrittenFails()
    {
        // A file where the store folder should be.
        writeRaw(m_dir->filePath(u"blocked"_qs), "x");
        const RecoveryStore store = makeStore(u"blocked"_qs);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, store.loadOrCreateDeviceId());
    }

private:
    // Builds a store with the default protection, on the temporary folder itself or on a subfolder
    // of it. The subfolder is not created here, which the tests for missing folders rely on.
    RecoveryStore makeStore(const QString &subfolder = QString()) const
    {
        return RecoveryStore(subfolder.isEmpty() ? m_dir->path() : m_dir->filePath(subfolder));
    }

    // A protected record whose file is exactly `size` bytes, assuming the protection
    // adds a fixed number of bytes (checked by the caller through the file size).
    static QByteArray protectedRecordOfSize(qint64 size)
    {
        // Protects two bytes and takes those two off again, which leaves the number of bytes the
        // protection adds.
        const qint64 overhead = protectWithDpapi("{}").size() - 2;
        const QByteArray frame = "{\"pad\":\"\"}";
        // The frame is 10 bytes long. If the overhead were 200, a size of 65,536 would need 65,326
        // letters of padding: 65,326 + 10 + 200 = 65,536. The size must be at least the overhead
        // plus 10, or the padding length would be negative.
        const QByteArray json =
            "{\"pad\":\"" + QByteArray(size - overhead - frame.size(), 'p') + "\"}";
        return protectWithDpapi(json);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TstRecoveryStore)
#include "tst_recoverystore.moc"
