#include "common/timings.h"
#include "engine/failurereports.h"
#include "seat/seatstart.h"
#include "standinfixture.h"
#include "standinreporthandlers.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

// Lets a result be a column type in the reply-reading table. The macro has to stand at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(kavnir::FailureReportResult)

namespace {

StandinFault bodyFault(const QByteArray &body)
{
    StandinFault fault;
    fault.body = body;
    return fault;
}

StandinFault droppedConnection()
{
    StandinFault fault;
    fault.dropConnection = true;
    return fault;
}

// Keeps the order and any duplicates of the fields, so comparing the list checks the sequence on
// the wire as well as which keys are present.
QStringList keysOf(const FormFields &fields)
{
    QStringList keys;
    for (const auto &field : fields) {
        keys << field.first;
    }
    return keys;
}

} // namespace

class TestFailureReports : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::shared_ptr<StandinReportBook> m_book;
    // Optional so that the scope can begin in init() and end in cleanup(), instead of lasting as
    // long as the test object.
    std::optional<test::ScopedTimings> m_timings;

    // Gives a session that has not started a seat and so holds no session key. Tests that only
    // build fields copy the object out of the pointer, while the sending functions take the
    // pointer itself.
    std::shared_ptr<ServiceSession> newSession() const
    {
        return std::make_shared<ServiceSession>(initServiceSession(
            u"demo1234"_qs, u"demo5678"_qs, u"device-0123456789abcdefghijklmnopqrst"_qs));
    }

    std::shared_ptr<ServiceSession> seatedSession() const
    {
        auto session = newSession();
        const SeatStartAnswer answer =
            test::waitForTask(sendSeatStart(session, std::nullopt, QString()));
        return answer.ok ? session : nullptr;
    }

private Q_SLOTS:
    // Runs once before the first init(), so the address lookup has already finished one time when
    // the tests begin to set time limits.
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        // The scope object has to exist before the limits below are changed, so that the changes
        // fall inside it.
        m_timings.emplace();
        timings().sessionOpDefault = 3000ms;
        timings().connectionErrorOp = 1500ms;
        timings().failureReportOp = 1500ms;
        // Only the seat and report parts are started, which is enough for a seat start followed by
        // reports.
        m_service = std::make_unique<test::StandinFixture>(
            test::oneSeatState(), test::StandinPart::seat | test::StandinPart::reports);
        m_book = m_service->reportBook();
    }

    void cleanup()
    {
        // Releases things in the reverse order of init(): the book before the service it came
        // from, and the timings last, so the test limits still hold while the service shuts down.
        m_book.reset();
        m_service.reset();
        m_timings.reset();
    }

    void connectionErrorFieldsInTheirOrder()
    {
        ServiceSession session = *newSession();
        // Setting the key by hand selects the session operation without any request, so this test
        // needs no seat start.
        session.sessionKey = u"6f1c2a9e-1111-4222-8333-944455556666"_qs;
        session.gameMode = 21;
        const FormFields fields = connectionErrorFields(session, u"stdout · host says UNPAIRED"_qs,
                                                        u" engine_error "_qs, u"log"_qs, 4040);
        // The exact list also shows what is left out: this detail holds no socket error, so there
        // is no raw_engine_code field, unlike in the login case below.
        QCOMPARE(keysOf(fields),
                 (QStringList{u"op"_qs, u"session_key"_qs, u"event_key"_qs, u"support_code"_qs,
                              u"code_schema"_qs, u"support_code_v2"_qs, u"legacy_code"_qs,
                              u"reason_code"_qs, u"error_category"_qs, u"error_detail"_qs,
                              u"session_log"_qs, u"selected_game_mode"_qs}));
        QCOMPARE(formValue(fields, u"op"_qs), u"connection_error"_qs);
        QCOMPARE(formValue(fields, u"support_code"_qs), u"4040"_qs);
        QCOMPARE(formValue(fields, u"support_code_v2"_qs), u"423"_qs);
        // The category went in with a space on both sides. It is trimmed, but its lower case is
        // kept in the field.
        QCOMPARE(formValue(fields, u"error_category"_qs), u"engine_error"_qs);
        QCOMPARE(formValue(fields, u"selected_game_mode"_qs), u"21"_qs);
        QCOMPARE(formValue(fields, u"event_key"_qs)->size(), 32);

        // With no session key the operation changes to the login one and session_key is omitted
        // rather than sent empty. An empty category becomes CONNECT_ERROR, and "WSA 10060" in the
        // detail is picked out as "WSA:10060".
        ServiceSession withoutKey = *newSession();
        const FormFields login =
            connectionErrorFields(withoutKey, u"x · WSA 10060"_qs, QString(), QString(), 4101);
        QCOMPARE(formValue(login, u"op"_qs), u"connection_error_login"_qs);
        QVERIFY(!formValue(login, u"session_key"_qs));
        QCOMPARE(formValue(login, u"error_category"_qs), u"CONNECT_ERROR"_qs);
        QCOMPARE(formValue(login, u"raw_engine_code"_qs), u"WSA:10060"_qs);
    }

    void reportTextsAreBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sent");

        QTest::newRow("category of 70 characters") << QString(70, u'C') << 66 << QString(66, u'C');
        // The order matters because NUL is not white space. Trimming first would stop at the outer
        // NULs, and removing them afterwards would leave " abc " with its spaces.
        QTest::newRow("NUL characters removed before trimming")
            << u"\0 ab\0c \0"_qs << 66 << u"abc"_qs;
        // Three letters and the emoji make five UTF-16 units. A plain cut at 4 would keep the
        // first half of the pair, so the result stops at 3.
        QTest::newRow("never half a surrogate pair")
            << QString(QString(3, u'x') + u"😀"_qs) << 4 << QString(3, u'x');
    }

    void reportTextsAreBounded()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, sent);
        QCOMPARE(boundedReportText(text, limit), sent);
    }

    void longTextsAreCutOnTheWire()
    {
        ServiceSession session = *newSession();
        // All three inputs exceed their limits: 70 becomes 66, 5000 becomes 4000 and 13000 becomes
        // 12000. The sizes are QString lengths, that is UTF-16 units, not encoded bytes.
        const FormFields fields = connectionErrorFields(
            session, QString(5000, u'd'), QString(70, u'c'), QString(13000, u'l'), 4050);
        QCOMPARE(formValue(fields, u"error_category"_qs)->size(), 66);
        QCOMPARE(formValue(fields, u"error_detail"_qs)->size(), 4000);
        QCOMPARE(formValue(fields, u"session_log"_qs)->size(), 12000);
    }

    void repeatedConnectionErrorReusesItsKey()
    {
        ServiceSession session = *newSession();
        // The session is captured by reference so that the later change of gameMode reaches the
        // call; a copy would go on using the old mode.
        const auto keyOf = [&session](const QString &detail, const QString &category) {
            return formValue(connectionErrorFields(session, detail, category, {}, 4001),
                             u"event_key"_qs)
                .value();
        };
        const QString first = keyOf(u"black_screen.txt · 블랙화면"_qs, u"ENGINE_ERROR"_qs);
        // The event key follows the classification and not the wording: a new detail and a
        // category in other letter case still give the first key. Another category or another game
        // mode gives a different one.
        QCOMPARE(keyOf(u"other words, same classification"_qs, u"engine_error"_qs), first);
        QVERIFY(keyOf(u"other words"_qs, u"ALLOCATE"_qs) != first);
        session.gameMode = 21;
        QVERIFY(keyOf(u"other words"_qs, u"ENGINE_ERROR"_qs) != first);
    }

    void connectionErrorIsRecordedOnceAndRepeatedSafely()
    {
        auto session = seatedSession();
        QVERIFY(session);
        QVERIFY(test::waitForTask(reportConnectionError(session, u"stderr · decoder lost"_qs,
                                                        u"ENGINE_ERROR"_qs, u"log"_qs, 4012)));
        // Sends exactly the same error again. The caller gets true both times and both requests
        // arrive, but they share one event key, by which the service marks the second as a repeat.
        QVERIFY(test::waitForTask(reportConnectionError(session, u"stderr · decoder lost"_qs,
                                                        u"ENGINE_ERROR"_qs, u"log"_qs, 4012)));
        const QList<StandinReport> &reports = m_book->reports();
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.at(0).op(), u"connection_error"_qs);
        QCOMPARE(reports.at(0).field(u"session_key"_qs), *session->sessionKey);
        QCOMPARE(reports.at(1).field(u"event_key"_qs), reports.at(0).field(u"event_key"_qs));
        QVERIFY(!reports.at(0).repeat);
        QVERIFY(reports.at(1).repeat);
    }

    void connectionErrorWithoutSessionGoesToTheLoginOperation()
    {
        auto session = newSession();
        QVERIFY(test::waitForTask(reportConnectionError(session, u"NO_FREE_SEAT · 좌석 없음"_qs,
                                                        u"ALLOCATE"_qs, QString(), 4103)));
        QCOMPARE(m_book->ops(), QStringList{u"connection_error_login"_qs});
        // Without a session key the request carries the account password given in newSession()
        // instead.
        QCOMPARE(m_book->reports().at(0).field(u"userpw"_qs), u"demo5678"_qs);
    }

    void codesOutsideTheLegacyRangeSendNothing()
    {
        auto session = seatedSession();
        QVERIFY(session);
        // Counted after the seat start, since that makes requests of its own. An equal count at
        // the end proves that the refused codes never reached the network.
        const qsizetype before = m_service->requests().size();
        QVERIFY(!test::waitForTask(
            reportConnectionError(session, u"x"_qs, u"ENGINE_ERROR"_qs, QString(), 5001)));
        QVERIFY(!test::waitForTask(
            reportConnectionError(session, u"x"_qs, u"ENGINE_ERROR"_qs, QString(), 3999)));
        QCOMPARE(m_service->requests().size(), before);
    }

    void refusedOrLostReportIsFalse()
    {
        auto session = seatedSession();
        QVERIFY(session);
        // A bare ok of true does not count as recorded. This reply and the dropped connection
        // below both end as false, not as an exception that the waiting caller would have to
        // catch.
        m_service->setFault(u"api_session.php:connection_error"_qs, bodyFault(R"({"ok":true})"));
        QVERIFY(!test::waitForTask(
            reportConnectionError(session, u"x"_qs, u"ENGINE_ERROR"_qs, QString(), 4050)));
        m_service->setFault(u"api_session.php:connection_error"_qs, droppedConnection());
        QVERIFY(!test::waitForTask(
            reportConnectionError(session, u"x"_qs, u"ENGINE_ERROR"_qs, QString(), 4050)));
    }

    void failureReportFieldsAndCount()
    {
        auto session = seatedSession();
        QVERIFY(session);
        const FailureReportResult first = test::waitForTask(sendFailureReport(
            session, u"black_screen.txt: 블랙화면이 감지되었습니다."_qs, u"black_screen"_qs, 4001));
        QCOMPARE(first, (FailureReportResult{true, 1, false}));
        // Copied rather than referenced, because the later sends append to the list and may move
        // its elements.
        const StandinReport report = m_book->reports().constLast();
        // Compares only the five keys that start at session_key, so fields before or after this
        // block may change without failing the test.
        QCOMPARE(report.request.keys().mid(report.request.keys().indexOf(u"session_key"_qs), 5),
                 (QStringList{u"session_key"_qs, u"event_key"_qs, u"support_code"_qs,
                              u"failure_type"_qs, u"detail"_qs}));
        QCOMPARE(report.field(u"support_code"_qs), u"4001"_qs);
        QCOMPARE(report.field(u"failure_type"_qs), u"black_screen"_qs);
        QCOMPARE(report.field(u"detail"_qs), u"black_screen.txt: 블랙화면이 감지되었습니다."_qs);

        // The same failure again is a repeat the service does not count twice; another
        // failure of the seat gets a key of its own.
        const FailureReportResult again =
            test::waitForTask(sendFailureReport(session, u"again"_qs, u"black_screen"_qs, 4001));
        QCOMPARE(again.count, 1);
        QCOMPARE(m_book->reports().constLast().field(u"event_key"_qs),
                 report.field(u"event_key"_qs));
        test::waitForTask(sendFailureReport(session, u"capture"_qs, u"display_capture"_qs, 4002));
        QVERIFY(m_book->reports().constLast().field(u"event_key"_qs) !=
                report.field(u"event_key"_qs));
    }

    void failureReportOnlyForItsCodesAndASession()
    {
        auto seated = seatedSession();
        QVERIFY(seated);
        const qsizetype before = m_service->requests().size();
        // The session is valid here and only the code is wrong; in the next call the code is
        // accepted and only the session key is missing. Either one alone gives a default result
        // and no request.
        QCOMPARE(test::waitForTask(sendFailureReport(seated, u"x"_qs, u"black_screen"_qs, 4003)),
                 FailureReportResult{});
        QCOMPARE(
            test::waitForTask(sendFailureReport(newSession(), u"x"_qs, u"black_screen"_qs, 4001)),
            FailureReportResult{});
        QCOMPARE(m_service->requests().size(), before);
    }

    void failureReportReplyReading_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<FailureReportResult>("result");

        QTest::newRow("consecutive count first")
            << QByteArray(R"({"ok":true,"consecutive_count":3,"daily_count":9,"quarantined":true})")
            << FailureReportResult{true, 3, true};
        QTest::newRow("daily count when no consecutive count")
            << QByteArray(R"({"ok":true,"daily_count":"4"})")
            << FailureReportResult{true, 4, false};
        // 1.5 is skipped rather than rounded, so the daily count of 2 is used, just as if no
        // consecutive count had been given.
        QTest::newRow("fractional count is no whole number")
            << QByteArray(R"({"ok":true,"consecutive_count":1.5,"daily_count":2})")
            << FailureReportResult{true, 2, false};
        // Well above the qint64 maximum of about 9.2e18. Converting such a double to an integer is
        // undefined in C++, so the range has to be checked before the conversion.
        QTest::newRow("consecutive count 2.8e19 is no count")
            << QByteArray(R"({"ok":true,"consecutive_count":2.8e19,"daily_count":2})")
            << FailureReportResult{true, 2, false};
        // One above the largest qint64. With no daily count to fall back on the count is 0, yet ok
        // stays true.
        QTest::newRow("consecutive count 2^63 is no count")
            << QByteArray(R"({"ok":true,"consecutive_count":9223372036854775808})")
            << FailureReportResult{true, 0, false};
        // A double can't hold this value and would round it up to 2^63, which the row above
        // rejects, so it has to be read as an integer.
        QTest::newRow("consecutive count 2^63 - 1")
            << QByteArray(R"({"ok":true,"consecutive_count":9223372036854775807})")
            << FailureReportResult{true, std::numeric_limits<qint64>::max(), false};
        // Only JSON booleans count: the string "true" and the number 1 both read as false, which
        // gives the default result.
        QTest::newRow("truthy strings are not true")
            << QByteArray(R"({"ok":"true","quarantined":1})") << FailureReportResult{};
    }

    void failureReportReplyReading()
    {
        QFETCH(QByteArray, reply);
        QFETCH(FailureReportResult, result);
        QCOMPARE(readFailureReportReply(QJsonDocument::fromJson(reply).object()), result);
    }
};

// Sets up an application object with an event loop but no display, which the waiting for network
// replies relies on.
QTEST_GUILESS_MAIN(TestFailureReports)
#include "tst_failurereports.moc"
