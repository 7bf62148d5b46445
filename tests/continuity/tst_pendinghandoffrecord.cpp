/*
 * Checks the saved record of a pending handoff: its exact JSON text, the field values its parser
 * takes or refuses, and its way into a RecoveryStore and back. The parser tests turn the sample
 * record into JSON and change a single key, so a refusal can only come from that key. Saving a bad
 * record throws, whereas reading reports absent, valid or unreadable as a status. Tests that touch
 * the disk each use a temporary folder of their own, removed when the test ends.
 */
#include "common/launchererror.h"
#include "continuity/pendinghandoffrecord.h"
#include "continuity/recoverystore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;

namespace {

const QString deviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;
const QString token = QString(64, u'a');
// Mixed case matters: sampleRecord uses the lower-case form as the verify key, so the two request
// keys differ and a mix-up between them would show in the file text.
const QString key = u"AbCdEfGhIjKlMnOpQrStUvWxYz012345"_qs;

// The values are matched to the fields by position, so a new field must be added here in its
// declared place. The 7 milliseconds show that the written time is padded to three digits, .007.
PendingHandoffRecord sampleRecord()
{
    return PendingHandoffRecord{u"demo1234"_qs,
                                u"kavnir"_qs,
                                deviceId,
                                token,
                                QString(64, u'b'),
                                key,
                                key.toLower(),
                                u"0f0e0d0c-0b0a-0908-0706-050403020100"_qs,
                                QDateTime(QDate(2026, 12, 17), QTime(9, 5, 0, 7), Qt::UTC)};
}

// A QJsonObject sorts its keys, so the written order is lost here. That is harmless for the
// parser, which looks keys up by name.
QJsonObject sampleObject()
{
    return handoffRecordJson(sampleRecord()).toJsonObject();
}

} // namespace

class TestPendingHandoffRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The comparison covers the raw bytes, so a changed key order or time format fails even if the
    // parser would still accept the file.
    void fileHoldsTheKeysInOrder()
    {
        QCOMPARE(handoffRecordJson(sampleRecord()).toJson(),
                 QByteArray(R"({"v":1,"user_id":"demo1234","dealer_code":"kavnir",)"
                            R"("device_id":"device-0123456789abcdefghijklmnopqrst",)"
                            R"("resume_token":")" +
                            token.toLatin1() + R"(","owner_token":")" + QByteArray(64, 'b') +
                            R"(","begin_request_key":"AbCdEfGhIjKlMnOpQrStUvWxYz012345",)"
                            R"("verify_request_key":"abcdefghijklmnopqrstuvwxyz012345",)"
                            R"("request_id":"0f0e0d0c-0b0a-0908-0706-050403020100",)"
                            R"("expires_at":"2026-12-17T09:05:00.007Z"})"));
    }

    // Many rows sit one step past a limit, with the passing side in edgesThatPass: a user of 129
    // characters is refused, one of 128 is taken.
    void brokenRecordsAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::newRow("v 2") << u"v"_qs << QJsonValue(2);
        QTest::newRow("v as text") << u"v"_qs << QJsonValue(u"1"_qs);
        QTest::newRow("blank user") << u"user_id"_qs << QJsonValue(u"  "_qs);
        QTest::newRow("user of 129") << u"user_id"_qs << QJsonValue(QString(129, u'u'));
        QTest::newRow("dealer with a dot") << u"dealer_code"_qs << QJsonValue(u"kav.nir"_qs);
        QTest::newRow("no device id") << u"device_id"_qs << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("device id of 31") << u"device_id"_qs << QJsonValue(deviceId.left(31));
        QTest::newRow("resume token of 63") << u"resume_token"_qs << QJsonValue(token.left(63));
        // The length is right and g is the first letter after the hex digits, so only the
        // character check can refuse it.
        QTest::newRow("owner token not hex") << u"owner_token"_qs << QJsonValue(QString(64, u'g'));
        QTest::newRow("begin key of 23") << u"begin_request_key"_qs << QJsonValue(key.left(23));
        // 31 good characters and a plus keep the full length of 32, so the refusal is about the
        // plus.
        QTest::newRow("verify key with a plus")
            << u"verify_request_key"_qs << QJsonValue(key.left(31) + u'+');
        QTest::newRow("request id of 35")
            << u"request_id"_qs << QJsonValue(u"0f0e0d0c-0b0a-0908-0706-05040302010"_qs);
        QTest::newRow("no expiry") << u"expires_at"_qs << QJsonValue(QJsonValue::Undefined);
        // In this row and the next four, line breaks around a value must not slip through. A
        // pattern ending in $ would accept the single trailing line feed.
        QTest::newRow("owner token + LF")
            << u"owner_token"_qs << QJsonValue(QString(64, u'b') + u'\n');
        QTest::newRow("owner token + CR LF")
            << u"owner_token"_qs << QJsonValue(QString(64, u'b') + u"\r\n"_qs);
        QTest::newRow("LF + owner token")
            << u"owner_token"_qs << QJsonValue(u'\n' + QString(64, u'b'));
        QTest::newRow("request id + LF")
            << u"request_id"_qs << QJsonValue(u"0f0e0d0c-0b0a-0908-0706-050403020100\n"_qs);
        // At -14:00 this moment is already 1 January 10000 in UTC, which four year digits cannot
        // write.
        QTest::newRow("expiry in year 10000 in UTC")
            << u"expires_at"_qs << QJsonValue(u"9999-12-31T23:59:59-14:00"_qs);
        QTest::newRow("expiry a bare date") << u"expires_at"_qs << QJsonValue(u"2026-12-17"_qs);
    }

    void brokenRecordsAreRefused()
    {
        // This local key hides the constant of the same name; here it is the name of the JSON
        // field to change.
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject object = sampleObject();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        QVERIFY(!parseHandoffRecord(object));
    }

    void edgesThatPass_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // The request id may be empty, but if it has text it must have the full form: 35
        // characters are refused above.
        QTest::newRow("request id empty") << u"request_id"_qs << QJsonValue(u""_qs);
        QTest::newRow("request id upper case")
            << u"request_id"_qs << QJsonValue(u"0F0E0D0C-0B0A-0908-0706-050403020100"_qs);
        QTest::newRow("user of 128") << u"user_id"_qs << QJsonValue(QString(128, u'u'));
        QTest::newRow("tokens in upper case") << u"owner_token"_qs << QJsonValue(QString(64, u'F'));
        QTest::newRow("device id of 128") << u"device_id"_qs << QJsonValue(QString(128, u'd'));
    }

    void edgesThatPass()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject object = sampleObject();
        object.insert(key, value);
        QVERIFY(parseHandoffRecord(object));
    }

    void anInvalidRecordIsNeverWritten()
    {
        QTemporaryDir folder;
        const RecoveryStore store(folder.path());
        PendingHandoffRecord record = sampleRecord();
        record.ownerToken.clear();
        try {
            saveHandoffRecord(store, record);
            // Without this line the test would pass when nothing is thrown.
            QFAIL("an invalid record was saved");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.argument(), u"handoff"_qs);
            QCOMPARE(error.message(), u"handoff shape is invalid"_qs);
        }
        // The check has to come before the file is opened: a refused save leaves no file behind,
        // not even an empty one.
        QVERIFY(!QFile::exists(store.handoffArtifactPath()));
    }

    // The one saved after a wrong code is what the next start reads back, so a retry
    // never re-sends the key the service has already spent.
    void aReplacedVerifyKeyIsWhatTheDiskHolds()
    {
        QTemporaryDir folder;
        const RecoveryStore store(folder.path());
        // A store that was never written to is absent, which is kept apart from unreadable.
        QCOMPARE(readHandoffArtifact(store).status, PendingSessionHandoffArtifactStatus::absent);
        saveHandoffRecord(store, sampleRecord());
        PendingHandoffRecord next = sampleRecord();
        next.verifyRequestKey = u"ZyXwVuTsRqPoNmLkJiHgFeDcBa987654"_qs;
        saveHandoffRecord(store, next);
        const HandoffArtifactRead read = readHandoffArtifact(store);
        QCOMPARE(read.status, PendingSessionHandoffArtifactStatus::valid);
        // Comparing whole records shows that the second save replaced the file and left the other
        // fields intact. The status check above returns on failure, so the record is not
        // dereferenced when empty.
        QCOMPARE(*read.record, next);
    }

    void aFileThatIsNotARecordIsUnreadable()
    {
        QTemporaryDir folder;
        const RecoveryStore store(folder.path());
        // QFile does not create missing folders, so the store's folder must exist before the file
        // can be opened.
        QVERIFY(QDir().mkpath(store.folder()));
        QFile file(store.handoffArtifactPath());
        // An existing file of zero bytes must count as unreadable; taking it for absent would hide
        // that something was there.
        QVERIFY(file.open(QIODevice::WriteOnly)); // empty
        file.close();
        const HandoffArtifactRead read = readHandoffArtifact(store);
        QCOMPARE(read.status, PendingSessionHandoffArtifactStatus::unreadable);
        QVERIFY(!read.record);
    }

    void deviceMatch_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << deviceId << deviceId << true;
        QTest::newRow("missing on this computer") << QString() << QString() << false;
        // Being equal is not enough: the id must also have a valid form. The row of two missing
        // ids fails for the same reason, so two computers without an id never match.
        QTest::newRow("malformed but equal") << u"short-id"_qs << u"short-id"_qs << false;
        QTest::newRow("another computer") << deviceId << QString(40, u'z') << false;
        QTest::newRow("case differs") << deviceId.toUpper() << deviceId << false;
    }

    void deviceMatch()
    {
        QFETCH(QString, device);
        QFETCH(QString, recorded);
        QFETCH(bool, matches);
        PendingHandoffRecord record = sampleRecord();
        // Set directly on the struct, which skips the parser; that is how a malformed id can reach
        // the comparison.
        record.deviceId = recorded;
        QCOMPARE(handoffDeviceMatches(device, record), matches);
    }
};

QTEST_GUILESS_MAIN(TestPendingHandoffRecord)
#include "tst_pendinghandoffrecord.moc"
