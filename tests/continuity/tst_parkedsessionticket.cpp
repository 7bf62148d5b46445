/*
 * Holds a parked session ticket to its rules for writing, reading, validity, expiry and storage.
 * Most slots start from parkedTicket(), which is valid, and change little, so that the outcome
 * hangs on that change. Tickets leave through parkedTicketToJson and return through
 * parseParkedTicket; ticketObject alters the JSON in between, and the store slots add protection
 * and a real file. The wall clock is shared state, so cleanup resets it after each test. The last
 * pair of slots checks an owner proof against a ServiceSession instead of a ticket.
 */
#include "common/clock.h"
#include "common/launchererror.h"
#include "continuity/dataprotectionbinding.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/recoverystore.h"
#include "service/servicesession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kavnir;

// Lets tickets be columns of a test table. The macro must stand outside any namespace, hence the
// qualified name, and before the first use of the type as a column.
Q_DECLARE_METATYPE(kavnir::ParkedSessionTicket)

namespace {

const QString sessionKey = u"0f3e2d1c-0000-4000-8000-00000000000a"_qs;
const QString intentId = u"7a1b2c3d-0000-4000-8000-0000000000f1"_qs;
const QString token = QString(64, u'a');
// Upper-case hexadecimal on purpose: the ticket must keep the case, while applyOwnerProof must
// lower it, and only letters can show the difference.
const QString ownerToken = QString(64, u'B');
const QString deviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;
// 24 characters is the shortest event key accepted here; the rows with 23 are refused.
const QString key24 = QString(24, u'k');

// Valid as it stands. resumeEventKey stays empty, which a parked ticket may have but a resuming
// one may not.
ParkedSessionTicket parkedTicket()
{
    ParkedSessionTicket ticket;
    ticket.state = ParkedSessionTicketState::parked;
    ticket.userId = u"demo1234"_qs;
    ticket.sessionKey = sessionKey;
    ticket.intentId = intentId;
    ticket.resumeToken = token;
    ticket.deviceId = deviceId;
    ticket.prepareEventKey = QString(32, u'p');
    ticket.commitEventKey = QString(32, u'c');
    ticket.ownerToken = ownerToken;
    ticket.ownerGeneration = 2;
    ticket.gameMode = 12;
    // The 250 milliseconds show whether writing and reading keep the fraction of a second.
    ticket.expiresAt = QDateTime(QDate(2026, 12, 17), QTime(13, 30, 0, 250), Qt::UTC);
    return ticket;
}

// A ticket file written by hand, so the reader is not checked against the writer.
QJsonObject ticketObject(const QByteArray &overrides)
{
    // The base goes through text and back, so its values have the JSON types a reader would get
    // from a file.
    QJsonObject object =
        QJsonDocument::fromJson(parkedTicketToJson(parkedTicket()).toJson()).object();
    // Overrides that do not parse give an empty object and leave the ticket unchanged, so a typo
    // here makes a row behave like the one called "as written".
    const QJsonObject changes = QJsonDocument::fromJson(overrides).object();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null takes the key out, so {"state":null} stands for a missing state. A key that is
        // present with the value null cannot be expressed this way.
        if (it.value().isNull())
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return object;
}

// A column of the current row, for comparisons that need no local.
template<typename T>
T fetched(const char *column)
{
    // The value comes back as a void pointer, so T must be exactly the type the column was added
    // with, for example qint64 and not int.
    return *static_cast<T *>(QTest::qData(column, qMetaTypeId<T>()));
}

} // namespace

class TstParkedSessionTicket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and each row, even a failed one. Without it the shift made in
    // expiresAtItsEndExactly would carry over into later tests.
    void cleanup() { resetWallClock(); }

    void writesKeysInTheirFixedOrder()
    {
        // Bytes are compared because a QJsonObject sorts its keys and would hide a change of
        // order. An empty resume_event_key is still written, unlike an empty owner token, and the
        // end is written in UTC with three decimals.
        QCOMPARE(parkedTicketToJson(parkedTicket()).toJson(),
                 QByteArray("{\"v\":1,\"state\":\"parked\",\"user_id\":\"demo1234\","
                            "\"session_key\":\"0f3e2d1c-0000-4000-8000-00000000000a\","
                            "\"intent_id\":\"7a1b2c3d-0000-4000-8000-0000000000f1\","
                            "\"resume_token\":\"") +
                     token.toLatin1() +
                     "\",\"device_id\":\"device-0123456789abcdefghijklmnopqrst\","
                     "\"prepare_event_key\":\"" +
                     QByteArray(32, 'p') + "\",\"commit_event_key\":\"" + QByteArray(32, 'c') +
                     "\",\"resume_event_key\":\"\",\"owner_token\":\"" + ownerToken.toLatin1() +
                     "\",\"owner_generation\":2,\"game_mode\":12,"
                     "\"expires_at\":\"2026-12-17T13:30:00.250Z\"}");
    }

    void roundTripsEveryState_data()
    {
        QTest::addColumn<ParkedSessionTicket>("ticket");
        ParkedSessionTicket draft = parkedTicket();
        draft.state = ParkedSessionTicketState::draft;
        // A draft must not have an intent yet, so leaving this one in would make the ticket
        // invalid.
        draft.intentId.clear();
        draft.ownerToken.clear();
        // With token and generation both unset neither is written, so this row also shows that
        // missing keys are read back as empty and 0.
        draft.ownerGeneration = 0;
        draft.gameMode = 0;
        ParkedSessionTicket resuming = parkedTicket();
        resuming.state = ParkedSessionTicketState::resuming;
        // A resuming ticket needs a resume key of full length; without this line the row would
        // fail before the round trip.
        resuming.resumeEventKey = key24;
        ParkedSessionTicket prepared = parkedTicket();
        prepared.state = ParkedSessionTicketState::prepared;
        QTest::newRow("draft without owner or mode") << draft;
        QTest::newRow("prepared") << prepared;
        QTest::newRow("parked") << parkedTicket();
        QTest::newRow("resuming with its key") << resuming;
    }

    void roundTripsEveryState()
    {
        QFETCH(ParkedSessionTicket, ticket);
        // Checked first so that a badly built row is told apart from a fault in writing or
        // reading.
        QVERIFY(isParkedTicketValid(ticket));
        const QJsonObject object =
            QJsonDocument::fromJson(parkedTicketToJson(ticket).toJson()).object();
        const auto parsed = parseParkedTicket(object);
        QVERIFY(parsed);
        QCOMPARE(*parsed, ticket);
    }

    // The token is written when it is not empty, the generation when either of the two is set. A
    // generation without a token makes the ticket invalid, while a token with generation 0 is
    // valid.
    void writesOwnerFieldsOnlyWhenThere_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<bool>("tokenWritten");
        QTest::addColumn<bool>("generationWritten");
        QTest::addColumn<bool>("valid");
        QTest::newRow("neither") << QString() << qint64(0) << false << false << true;
        QTest::newRow("generation alone") << QString() << qint64(3) << false << true << false;
        // Generation 0 is written here because the token is there; with no token, as in the first
        // row, 0 is left out.
        QTest::newRow("both") << ownerToken << qint64(0) << true << true << true;
        QTest::newRow("short token") << QString(63, u'a') << qint64(1) << true << true << false;
    }

    void writesOwnerFieldsOnlyWhenThere()
    {
        QFETCH(QString, owner);
        QFETCH(qint64, generation);
        ParkedSessionTicket ticket = parkedTicket();
        ticket.ownerToken = owner;
        ticket.ownerGeneration = generation;
        // Writing does not check validity, so even the short token gets into the JSON. Refusing
        // such a ticket is the task of saveParkedTicket.
        const OrderedJsonObject json = parkedTicketToJson(ticket);
        QCOMPARE(json.contains(u"owner_token"_qs), fetched<bool>("tokenWritten"));
        QCOMPARE(json.contains(u"owner_generation"_qs), fetched<bool>("generationWritten"));
        QCOMPARE(isParkedTicketValid(ticket), fetched<bool>("valid"));
    }

    void checksEveryRule_data()
    {
        QTest::addColumn<ParkedSessionTicket>("ticket");
        QTest::addColumn<bool>("valid");
        // Hands back a changed copy of the valid ticket, so a row fails for its one change and
        // rows cannot affect each other.
        const auto with = [](auto change) {
            ParkedSessionTicket ticket = parkedTicket();
            change(ticket);
            return ticket;
        };
        QTest::newRow("parked") << parkedTicket() << true;
        QTest::newRow("no member") << with([](auto &t) { t.userId.clear(); }) << false;
        // Session key and intent must be in lower case, whereas isHandoffIdShape accepts either
        // case and the resume token below may be upper case.
        QTest::newRow("upper-case session key")
            << with([](auto &t) { t.sessionKey = t.sessionKey.toUpper(); }) << false;
        // The line-end rows guard against a pattern closed with a plain $, which would let a final
        // line feed pass.
        QTest::newRow("session key + LF") << with([](auto &t) { t.sessionKey += u'\n'; }) << false;
        QTest::newRow("session key + CR LF")
            << with([](auto &t) { t.sessionKey += u"\r\n"_qs; }) << false;
        QTest::newRow("LF + session key")
            << with([](auto &t) { t.sessionKey.prepend(u'\n'); }) << false;
        QTest::newRow("intent + LF") << with([](auto &t) { t.intentId += u'\n'; }) << false;
        QTest::newRow("resume token + LF")
            << with([](auto &t) { t.resumeToken += u'\n'; }) << false;
        // The intent of the parked ticket is still there, and a draft refuses it; the next row
        // clears it and passes.
        QTest::newRow("draft with an intent")
            << with([](auto &t) { t.state = ParkedSessionTicketState::draft; }) << false;
        QTest::newRow("draft without one") << with([](auto &t) {
            t.state = ParkedSessionTicketState::draft;
            t.intentId.clear();
        }) << true;
        QTest::newRow("prepared with an upper-case intent") << with([](auto &t) {
            t.state = ParkedSessionTicketState::prepared;
            t.intentId = intentId.toUpper();
        }) << false;
        QTest::newRow("upper-case resume token")
            << with([](auto &t) { t.resumeToken = QString(64, u'F'); }) << true;
        QTest::newRow("63-character resume token")
            << with([](auto &t) { t.resumeToken.chop(1); }) << false;
        QTest::newRow("31-character device id")
            << with([](auto &t) { t.deviceId = QString(31, u'd'); }) << false;
        // At 41 characters the id is long enough, so only the dot can be the reason for refusal.
        QTest::newRow("device id with a dot")
            << with([](auto &t) { t.deviceId = QString(40, u'd') + u'.'; }) << false;
        QTest::newRow("23-character prepare key")
            << with([](auto &t) { t.prepareEventKey = QString(23, u'p'); }) << false;
        QTest::newRow("23-character commit key")
            << with([](auto &t) { t.commitEventKey = QString(23, u'c'); }) << false;
        QTest::newRow("negative owner generation")
            << with([](auto &t) { t.ownerGeneration = -1; }) << false;
        QTest::newRow("resuming with a 23-character key") << with([](auto &t) {
            t.state = ParkedSessionTicketState::resuming;
            t.resumeEventKey = QString(23, u'r');
        }) << false;
        QTest::newRow("resuming without a key")
            << with([](auto &t) { t.state = ParkedSessionTicketState::resuming; }) << false;
        // The resume key is optional when parked, but a key that is there must still have its full
        // length.
        QTest::newRow("parked with a 23-character key")
            << with([](auto &t) { t.resumeEventKey = QString(23, u'r'); }) << false;
        QTest::newRow("parked with a full key")
            << with([](auto &t) { t.resumeEventKey = key24; }) << true;
    }

    void checksEveryRule()
    {
        QFETCH(ParkedSessionTicket, ticket);
        QCOMPARE(isParkedTicketValid(ticket), fetched<bool>("valid"));
    }

    // A refused file has no generation or mode to compare, so the 0 and 0 in those rows are
    // fillers that the test slot does not look at.
    void readsTheFileAsItIs_data()
    {
        QTest::addColumn<QByteArray>("overrides");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<int>("gameMode");
        QTest::newRow("as written") << QByteArray("{}") << true << qint64(2) << 12;
        QTest::newRow("version 2") << QByteArray("{\"v\":2}") << false << qint64(0) << 0;
        QTest::newRow("version as text") << QByteArray("{\"v\":\"1\"}") << false << qint64(0) << 0;
        QTest::newRow("state with a capital")
            << QByteArray("{\"state\":\"Parked\"}") << false << qint64(0) << 0;
        QTest::newRow("state missing") << QByteArray("{\"state\":null}") << false << qint64(0) << 0;
        QTest::newRow("generation 2.5")
            << QByteArray("{\"owner_generation\":2.5}") << false << qint64(0) << 0;
        // What counts is the value, not the spelling: 2.0 is a whole number and is read as 2,
        // while 2.5 makes the file unreadable.
        QTest::newRow("generation 2.0")
            << QByteArray("{\"owner_generation\":2.0}") << true << qint64(2) << 12;
        QTest::newRow("generation as text")
            << QByteArray("{\"owner_generation\":\"2\"}") << false << qint64(0) << 0;
        // An unknown game mode falls back to 0 and the ticket stays readable. The owner generation
        // is treated more strictly: a bad one rejects the whole file.
        QTest::newRow("game mode 21") << QByteArray("{\"game_mode\":21}") << true << qint64(2) << 0;
        QTest::newRow("game mode 11")
            << QByteArray("{\"game_mode\":11}") << true << qint64(2) << 11;
        QTest::newRow("game mode as text")
            << QByteArray("{\"game_mode\":\"12\"}") << true << qint64(2) << 0;
        // 2^63 is one more than qint64 holds and has to be refused before any conversion; the next
        // row, one lower, must come through exactly.
        QTest::newRow("generation 2^63")
            << QByteArray("{\"owner_generation\":9223372036854775808}") << false << qint64(0) << 0;
        QTest::newRow("generation 2^63 - 1")
            << QByteArray("{\"owner_generation\":9223372036854775807}") << true
            << std::numeric_limits<qint64>::max() << 12;
        // The doubled backslash leaves a JSON escape in the text, which parsing turns into a real
        // line feed at the end of the key.
        QTest::newRow("session key + LF")
            << QByteArray("{\"session_key\":\"0f3e2d1c-0000-4000-8000-00000000000a\\n\"}") << false
            << qint64(0) << 0;
        // Keys are not trimmed on reading, so one leading blank is enough to make the file
        // unreadable.
        QTest::newRow("session key with spaces")
            << QByteArray("{\"session_key\":\" 0f3e2d1c-0000-4000-8000-00000000000a\"}") << false
            << qint64(0) << 0;
    }

    void readsTheFileAsItIs()
    {
        QFETCH(QByteArray, overrides);
        QFETCH(bool, readable);
        const auto parsed = parseParkedTicket(ticketObject(overrides));
        QCOMPARE(parsed.has_value(), readable);
        // The guard keeps refused rows from dereferencing an empty optional.
        if (parsed) {
            QCOMPARE(parsed->ownerGeneration, fetched<qint64>("generation"));
            QCOMPARE(parsed->gameMode, fetched<int>("gameMode"));
        }
    }

    void aTicketWithoutAnEndIsExpired()
    {
        // A missing or garbled end does not make the ticket unreadable. It is still parsed, so its
        // session stays known, but it counts as expired.
        const auto parsed = parseParkedTicket(ticketObject("{\"expires_at\":null}"));
        QVERIFY(parsed);
        QVERIFY(isParkedTicketExpired(*parsed));
        const auto garbled = parseParkedTicket(ticketObject("{\"expires_at\":\"soon\"}"));
        QVERIFY(garbled);
        QVERIFY(isParkedTicketExpired(*garbled));
        // An end no ticket could be written back with is no end the ticket knows either.
        const auto unwritable =
            parseParkedTicket(ticketObject("{\"expires_at\":\"9999-12-31T23:59:59-14:00\"}"));
        // At 14 hours behind UTC this end is 10000-01-01T13:59:59Z, and that year no longer fits
        // the four digits of the written form.
        QVERIFY(unwritable);
        QVERIFY(isParkedTicketExpired(*unwritable));
    }

    void expiresAtItsEndExactly()
    {
        ParkedSessionTicket ticket = parkedTicket();
        ticket.expiresAt = wallClockNow().addSecs(60);
        QVERIFY(!isParkedTicketExpired(ticket));
        shiftWallClock(std::chrono::seconds(60));
        // The end is taken from the clock right before the check, so a ticket has to count as
        // expired from the moment of its end and not merely some time after it.
        ticket.expiresAt = wallClockNow();
        QVERIFY(isParkedTicketExpired(ticket));
    }

    void copyKeepsWhatItMayNotChange()
    {
        const ParkedSessionTicket ticket = parkedTicket();
        const QDateTime later = ticket.expiresAt.addSecs(600);
        // The braces name just the fields that change. The checks below list the others one by
        // one, so a field that the copy forgets is noticed.
        const ParkedSessionTicket copy = copyParkedTicket(
            ticket, ParkedSessionTicketState::resuming,
            {.resumeToken = QString(64, u'9'), .resumeEventKey = key24, .expiresAt = later});
        QCOMPARE(copy.state, ParkedSessionTicketState::resuming);
        QCOMPARE(copy.resumeToken, QString(64, u'9'));
        QCOMPARE(copy.resumeEventKey, key24);
        QCOMPARE(copy.expiresAt, later);
        QCOMPARE(copy.sessionKey, ticket.sessionKey);
        QCOMPARE(copy.intentId, ticket.intentId);
        QCOMPARE(copy.userId, ticket.userId);
        QCOMPARE(copy.deviceId, ticket.deviceId);
        QCOMPARE(copy.prepareEventKey, ticket.prepareEventKey);
        QCOMPARE(copy.commitEventKey, ticket.commitEventKey);
        QCOMPARE(copy.gameMode, ticket.gameMode);
        QCOMPARE(copy.ownerToken, ticket.ownerToken);
    }

    void savesOnlyAValidTicketAndProtected()
    {
        QTemporaryDir dir;
        // The subfolder does not exist yet, so the successful save further down also has to create
        // it.
        const RecoveryStore store(dir.path() + u"/store"_qs);
        ParkedSessionTicket broken = parkedTicket();
        // Leaves 63 of 64 characters, enough to break the token rule while the other fields stay
        // valid.
        broken.resumeToken.chop(1);
        try {
            saveParkedTicket(store, broken);
            // QFAIL returns from the slot, so the checks below run only after the expected
            // exception.
            QFAIL("an invalid ticket was written");
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.argument(), u"ticket"_qs);
            QCOMPARE(error.message(), u"ticket shape is invalid"_qs);
        }
        // The ticket must be checked before the disk is touched: a refused save leaves no file,
        // and reading then answers absent, not unreadable.
        QVERIFY(!QFileInfo::exists(store.parkedArtifactPath()));
        QCOMPARE(readParkedArtifact(store).status, ParkedSessionArtifactStatus::absent);

        saveParkedTicket(store, parkedTicket());
        QFile file(store.parkedArtifactPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Looks at the raw bytes on disk, where the resume token must not appear as plain text.
        QVERIFY(!file.readAll().contains(token.toLatin1()));
        const ParkedTicketArtifactRead read = readParkedArtifact(store);
        QCOMPARE(read.status, ParkedSessionArtifactStatus::valid);
        // The record is dereferenced only after the status has proved valid, since a failed
        // QCOMPARE leaves the slot.
        QCOMPARE(*read.record, parkedTicket());
    }

    void aFileThatBreaksARuleReadsUnreadable()
    {
        QTemporaryDir dir;
        const RecoveryStore store(dir.path() + u"/store"_qs);
        // Nothing has been saved through the store yet, and QFile does not create missing folders.
        QDir().mkpath(store.folder());
        QFile file(store.parkedArtifactPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content is properly protected, so that the capital in the state, and not a failure
        // to unprotect, is what makes the file unreadable.
        file.write(DataProtectionBinding().protect(
            QJsonDocument(ticketObject("{\"state\":\"Parked\"}")).toJson()));
        // Closing flushes the buffered bytes; read earlier, the file could look cut short and be
        // unreadable for the wrong reason.
        file.close();
        const ParkedTicketArtifactRead read = readParkedArtifact(store);
        QCOMPARE(read.status, ParkedSessionArtifactStatus::unreadable);
        // Reading must leave an unreadable file where it is, in line with the clean-up, which does
        // not delete one either.
        QVERIFY(QFileInfo::exists(store.parkedArtifactPath()));
    }

    // Three things must hold together: no clean-up outstanding, the state resuming, and a resume
    // key that is more than blanks.
    void resumeIsPendingOnlyForAKeyedResume_data()
    {
        QTest::addColumn<bool>("cleanUpOutstanding");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("resumeKey");
        QTest::addColumn<bool>("pending");
        const int resuming = int(ParkedSessionTicketState::resuming);
        QTest::newRow("resuming with a key") << false << resuming << key24 << true;
        QTest::newRow("clean-up outstanding") << true << resuming << key24 << false;
        QTest::newRow("parked with a key")
            << false << int(ParkedSessionTicketState::parked) << key24 << false;
        // 30 blanks would pass a check of length alone, as 24 characters are enough.
        QTest::newRow("resuming, key of blanks") << false << resuming << QString(30, u' ') << false;
    }

    void resumeIsPendingOnlyForAKeyedResume()
    {
        ParkedSessionTicket ticket = parkedTicket();
        ticket.state = ParkedSessionTicketState(fetched<int>("state"));
        ticket.resumeEventKey = fetched<QString>("resumeKey");
        QCOMPARE(isResumePending(fetched<bool>("cleanUpOutstanding"), ticket),
                 fetched<bool>("pending"));
    }

    void ownerProofMustHaveItsForm_data()
    {
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<QString>("proof");
        QTest::addColumn<bool>("accepted");
        // The proof goes in as 64 upper-case B and must be stored as 64 lower-case b.
        QTest::newRow("good, lowered") << qint64(4) << ownerToken << true;
        // A proof needs a generation of at least 1, although a ticket with an owner token may have
        // generation 0.
        QTest::newRow("generation 0") << qint64(0) << ownerToken << false;
        QTest::newRow("63 characters") << qint64(4) << QString(63, u'a') << false;
        QTest::newRow("not hexadecimal") << qint64(4) << QString(64, u'g') << false;
    }

    void ownerProofMustHaveItsForm()
    {
        QFETCH(qint64, generation);
        QFETCH(QString, proof);
        ServiceSession session = initServiceSession(u"demo1234"_qs, u"pw"_qs, deviceId, 1);
        // A value that no row uses as its proof, so the failure branch can tell whether the token
        // was overwritten.
        session.ownerToken = QString(64, u'1');
        try {
            applyOwnerProof(session, generation, proof);
            // Each branch checks the expected outcome, so a bad proof that is taken fails here and
            // a good one that throws fails in the handler.
            QVERIFY(fetched<bool>("accepted"));
            QCOMPARE(session.ownerToken, proof.toLower());
            QCOMPARE(session.ownerGeneration, generation);
        } catch (const FormatError &error) {
            QVERIFY(!fetched<bool>("accepted"));
            QCOMPARE(error.message(), u"세션 소유 증명 형식 오류"_qs);
            // Both fields must be unchanged after a refusal, so generation and proof have to be
            // checked before either is assigned. Otherwise the session could end up with a new
            // generation and an old token.
            QCOMPARE(session.ownerToken, QString(64, u'1'));
            QCOMPARE(session.ownerGeneration, 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstParkedSessionTicket)
#include "tst_parkedsessionticket.moc"
