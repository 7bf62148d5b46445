/*
 * Checks the saved record of a wait-queue claim: its exact JSON text, the limits its parser keeps
 * on each field, and a round trip through a RecoveryStore in a temporary folder. As a rule a test
 * takes the JSON of sampleRecord, changes one key and parses it again, so the outcome hangs on
 * that key alone. A record that breaks a rule gives no value from the parser, and the status
 * unreadable when it comes from the store.
 */
#include "continuity/queueclaimrecord.h"
#include "continuity/recoverystore.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kavnir;

namespace {

const QString goodKey = u"AbCdEfGhIjKlMnOpQrStUvWxYz012345"_qs; // 32 characters

// The values follow the declared order of the fields. Server time, offer end and creation time all
// differ, so two swapped times would be noticed, and the 5 milliseconds show the padding to .005.
QueueClaimRecord sampleRecord()
{
    return QueueClaimRecord{u"demo1234"_qs,
                            u"kavnir"_qs,
                            u"wq_0123456789abcdef"_qs,
                            goodKey,
                            u"offered_unknown"_qs,
                            12,
                            QDateTime(QDate(2026, 12, 17), QTime(9, 0, 0, 5), Qt::UTC),
                            QDateTime(QDate(2026, 12, 17), QTime(9, 5), Qt::UTC),
                            20,
                            QDateTime(QDate(2026, 12, 17), QTime(9, 0, 1), Qt::UTC)};
}

} // namespace

class TestQueueClaimRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Times are written in UTC with three digits of milliseconds even when these are zero, and the
    // numbers are written without quotes.
    void fileHoldsTheKeysInOrder()
    {
        QCOMPARE(queueClaimRecordJson(sampleRecord()).toJson(),
                 QByteArray(R"({"v":1,"user_id":"demo1234","dealer_code":"kavnir",)"
                            R"("queue_token":"wq_0123456789abcdef",)"
                            R"("start_request_key":"AbCdEfGhIjKlMnOpQrStUvWxYz012345",)"
                            R"("queue_status":"offered_unknown","queue_revision":12,)"
                            R"("server_now":"2026-12-17T09:00:00.005Z",)"
                            R"("offer_expires_at":"2026-12-17T09:05:00.000Z",)"
                            R"("poll_after_sec":20,"created_at":"2026-12-17T09:00:01.000Z"})"));
    }

    void brokenRecordsAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::newRow("v 2") << u"v"_qs << QJsonValue(2);
        QTest::newRow("status waiting") << u"queue_status"_qs << QJsonValue(u"waiting"_qs);
        QTest::newRow("poll 0") << u"poll_after_sec"_qs << QJsonValue(0);
        // The longest pause taken is 300 seconds, as edgesThatPass shows; 301 is refused, not
        // lowered to 300.
        QTest::newRow("poll 301") << u"poll_after_sec"_qs << QJsonValue(301);
        QTest::newRow("revision -1") << u"queue_revision"_qs << QJsonValue(-1);
        // A fraction makes the record invalid; it is not cut down to 1.
        QTest::newRow("revision 1.5") << u"queue_revision"_qs << QJsonValue(1.5);
        QTest::newRow("revision as text") << u"queue_revision"_qs << QJsonValue(u"12"_qs);
        QTest::newRow("key of 23") << u"start_request_key"_qs << QJsonValue(goodKey.left(23));
        QTest::newRow("key with a plus")
            << u"start_request_key"_qs << QJsonValue(goodKey.left(31) + u'+');
        QTest::newRow("user of 129") << u"user_id"_qs << QJsonValue(QString(129, u'u'));
        QTest::newRow("blank user") << u"user_id"_qs << QJsonValue(u"  "_qs);
        QTest::newRow("dealer with a blank") << u"dealer_code"_qs << QJsonValue(u"kav nir"_qs);
        // Three characters of prefix and twelve digits make 15.
        QTest::newRow("token of 15") << u"queue_token"_qs << QJsonValue(u"wq_0123456789ab"_qs);
        QTest::newRow("no created at") << u"created_at"_qs << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("expiry not a date") << u"offer_expires_at"_qs << QJsonValue(u"later"_qs);
        // Line breaks before or after a value are refused in this row and the next four. The
        // single trailing line feed is the hard case, because $ in a regular expression matches in
        // front of it.
        QTest::newRow("key + LF") << u"start_request_key"_qs << QJsonValue(goodKey + u'\n');
        QTest::newRow("key + CR LF") << u"start_request_key"_qs << QJsonValue(goodKey + u"\r\n"_qs);
        QTest::newRow("LF + key") << u"start_request_key"_qs << QJsonValue(u'\n' + goodKey);
        QTest::newRow("dealer + LF") << u"dealer_code"_qs << QJsonValue(u"kavnir\n"_qs);
        QTest::newRow("token + LF") << u"queue_token"_qs << QJsonValue(u"wq_0123456789abcdef\n"_qs);
        // In UTC this is 13:59:59 on 1 January 10000, so it could not be written back with a
        // four-digit year.
        QTest::newRow("server time in year 10000 in UTC")
            << u"server_now"_qs << QJsonValue(u"9999-12-31T23:59:59-14:00"_qs);
        // Hour 24 is a way to write the midnight that ends a day; the record does not take it.
        QTest::newRow("created at T24:00")
            << u"created_at"_qs << QJsonValue(u"2026-12-17T24:00"_qs);
        QTest::newRow("expiry a bare date")
            << u"offer_expires_at"_qs << QJsonValue(u"2026-12-17"_qs);
        // 0x1p63 is 2^63 as a double, one more than the largest qint64. Converting it without a
        // range check first would be undefined behaviour.
        QTest::newRow("revision 2^63") << u"queue_revision"_qs << QJsonValue(0x1p63);
        QTest::newRow("poll 8888888888") << u"poll_after_sec"_qs << QJsonValue(8888888888.0);
    }

    void brokenRecordsAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject object = queueClaimRecordJson(sampleRecord()).toJsonObject();
        // An undefined value in the table stands for a field that is missing from the file.
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        QVERIFY(!parseQueueClaimRecord(object));
    }

    void edgesThatPass_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("user of 128") << u"user_id"_qs << QJsonValue(QString(128, u'u'));
        QTest::newRow("poll 300") << u"poll_after_sec"_qs << QJsonValue(300);
        QTest::newRow("key of 24") << u"start_request_key"_qs << QJsonValue(goodKey.left(24));
        QTest::newRow("revision 0") << u"queue_revision"_qs << QJsonValue(0);
        QTest::newRow("offered") << u"queue_status"_qs << QJsonValue(u"offered"_qs);
        // The offset now works the other way: this is 09:59:59 UTC on the same day, still in year
        // 9999, so the UTC date decides and not the written one.
        QTest::newRow("server time in year 9999 at +14:00")
            << u"server_now"_qs << QJsonValue(u"9999-12-31T23:59:59+14:00"_qs);
        // Up to 2^53 a double holds every whole number exactly; the next row goes beyond that.
        QTest::newRow("revision 2^53") << u"queue_revision"_qs << QJsonValue(qint64(1) << 53);
        // The value is stored as an integer. Read through a double it would become 2^63 and be
        // refused, so the parser has to keep it whole.
        QTest::newRow("revision 2^63 - 1")
            << u"queue_revision"_qs << QJsonValue(std::numeric_limits<qint64>::max());
    }

    void edgesThatPass()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject object = queueClaimRecordJson(sampleRecord()).toJsonObject();
        object.insert(key, value);
        QVERIFY(parseQueueClaimRecord(object));
    }

    void timesWithAnOffsetAreTakenInUtc()
    {
        QJsonObject object = queueClaimRecordJson(sampleRecord()).toJsonObject();
        // 18:00:00.005 at +09:00 is 09:00:00.005 UTC, the server time of the sample.
        object.insert(u"server_now"_qs, u"2026-12-17T18:00:00.005+09:00"_qs);
        const auto record = parseQueueClaimRecord(object);
        QVERIFY(record);
        QCOMPARE(*record, sampleRecord());
        // Two QDateTime values are equal when they mean the same moment, whatever their offset, so
        // the comparison above does not prove that the time was turned into UTC.
        QCOMPARE(record->serverTime.timeSpec(), Qt::UTC);
    }

    void recordSurvivesTheStore()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const RecoveryStore store(folder.path());
        QCOMPARE(readQueueClaimArtifact(store).status, PendingWaitQueueClaimArtifactStatus::absent);
        writeQueueClaimArtifact(store, sampleRecord());
        const QueueClaimArtifactRead read = readQueueClaimArtifact(store);
        QCOMPARE(read.status, PendingWaitQueueClaimArtifactStatus::valid);
        // The status is checked first because a failed QCOMPARE leaves the test, which keeps an
        // empty record from being dereferenced.
        QCOMPARE(*read.record, sampleRecord());
    }

    void aStoredRecordThatBreaksARuleIsUnreadable()
    {
        QTemporaryDir folder;
        const RecoveryStore store(folder.path());
        QJsonObject object = queueClaimRecordJson(sampleRecord()).toJsonObject();
        object.insert(u"queue_status"_qs, u"waiting"_qs);
        // The store takes an OrderedJsonObject, so the pairs are copied over one by one. They
        // arrive sorted by name, which does not matter to the parser; only the status "waiting"
        // breaks a rule.
        OrderedJsonObject written;
        for (auto it = object.begin(); it != object.end(); ++it)
            written.insert(it.key(), it.value());
        // Writing through the store itself goes round writeQueueClaimArtifact, so the file is a
        // proper protected artifact with wrong content. The reader must therefore apply the
        // record's rules after the store has opened it.
        store.writeProtectedArtifact(store.queueClaimArtifactPath(), written);
        const QueueClaimArtifactRead read = readQueueClaimArtifact(store);
        QCOMPARE(read.status, PendingWaitQueueClaimArtifactStatus::unreadable);
        QVERIFY(!read.record);
    }
};

QTEST_GUILESS_MAIN(TestQueueClaimRecord)
#include "tst_queueclaimrecord.moc"
