#include "service/formfields.h"
#include "service/httpdate.h"
#include "service/jsonmembertexts.h"
#include "service/memberprofile.h"
#include "service/serviceendpoint.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "taskwait.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

struct RawReply
{
    // Stays 0 when no HTTP answer arrived, because a missing status attribute converts to 0.
    int status = 0;
    QByteArray contentType;
    QByteArray date;
    QByteArray body;
};

// The parameters are taken by value so that they live in the coroutine frame and do not depend on
// the caller's temporaries once the function suspends.
QCoro::Task<RawReply> rawPost(QUrl url, FormFields fields)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setSslConfiguration(serviceSslConfiguration(url));
    // The network manager leaves deleting the reply to its caller. The co_return below copies
    // everything the tests need before the pointer goes out of scope.
    std::unique_ptr<QNetworkReply> reply(
        serviceNetworkAccess()->post(request, encodeFormBody(fields)));
    co_await qCoro(reply.get()).waitForFinished(5s);
    co_return RawReply{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                       reply->rawHeader("Content-Type"), reply->rawHeader("Date"),
                       reply->readAll()};
}

// Only the password varies. For demo1234 the demo state accepts demo5678, while wrong123 is
// refused.
FormFields loginFields(const QString &password)
{
    return {{u"dk"_qs, u"kavnir"_qs},
            {u"userid"_qs, u"demo1234"_qs},
            {u"userpw"_qs, password},
            {u"client_version"_qs, u"v260915c"_qs},
            {u"game_mode_schema"_qs, u"2"_qs}};
}

} // namespace

class TestStandinService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;

    // Scheme, host and port come from the running fixture; only the path is replaced.
    QUrl url(const QString &file) const
    {
        QUrl result = m_service->baseUrl();
        result.setPath(u"/client/kavnirv4/"_qs + file);
        return result;
    }

    RawReply send(const QString &file, const FormFields &fields)
    {
        return test::waitForTask(rawPost(url(file), fields));
    }

    // Applies to refusals as well as successes, since both carry the same headers. A failed check
    // returns only from this helper: the calling test is marked as failed but continues.
    static void checkEnvelope(const RawReply &reply)
    {
        QCOMPARE(reply.contentType, QByteArray("application/json; charset=utf-8"));
        QVERIFY(parseHttpDate(reply.date).has_value());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<test::StandinFixture>(test::demoState());
        QVERIFY(!m_service->state().seats().isEmpty());
    }

    void loginAnswersWithTheProfile()
    {
        const RawReply reply = send(u"api_login_try.php"_qs, loginFields(u"demo5678"_qs));
        QCOMPARE(reply.status, 200);
        checkEnvelope(reply);
        const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(object.value(u"ok"_qs), QJsonValue(true));
        QVERIFY(object.value(u"msg"_qs).isString());
        // parseMemberProfile() works on JSON text, so the data member is cut out of the raw body
        // instead of being taken from the parsed object.
        const auto members = topLevelMemberTexts(reply.body);
        QVERIFY(members && members->contains(u"data"_qs));
        const MemberProfileParse parse = parseMemberProfile(members->value(u"data"_qs));
        QVERIFY2(parse.profile.has_value(), qPrintable(parse.error));
        // These values belong to the member in demoState() and have to change together with it.
        QCOMPARE(parse.profile->customerName, u"데모회원"_qs);
        QCOMPARE(parse.profile->remainingMinutes, 600);
        QCOMPARE(parse.profile->allowedGameModes, (QList<int>{11, 12, 21}));
    }

    // A refused login is still HTTP 200; the refusal is in the JSON, which has a code and a
    // message but no data member.
    void wrongPasswordIsRefused()
    {
        const RawReply reply = send(u"api_login_try.php"_qs, loginFields(u"wrong123"_qs));
        QCOMPARE(reply.status, 200);
        checkEnvelope(reply);
        const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(object.value(u"ok"_qs), QJsonValue(false));
        QCOMPARE(object.value(u"code"_qs).toString(), u"LOGIN_FAILED"_qs);
        QVERIFY(!object.value(u"msg"_qs).toString().isEmpty());
        QVERIFY(!object.contains(u"data"_qs));
    }

    // Three rows spoil one common field and send no op at all, yet each gets the code for its own
    // problem. The common fields are therefore checked before the operation is looked at.
    void frontsCheckTheCommonFields_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<QString>("code");
        const FormFields session{{u"dk"_qs, u"kavnir"_qs},
                                 {u"userid"_qs, u"demo1234"_qs},
                                 {u"client_version"_qs, u"v260915c"_qs},
                                 {u"stream_engine_capability"_qs, u"gd1"_qs},
                                 {u"game_mode_schema"_qs, u"2"_qs}};
        FormFields noDk = session;
        // Removes dk, which works only while dk is the first entry of the list above.
        noDk.removeFirst();
        FormFields stranger = session;
        setFormValue(stranger, u"userid"_qs, u"nobody"_qs);
        // The base form has no userpw and still gets as far as the unknown op, so a password is
        // checked only when one is sent.
        FormFields wrongPassword = session;
        wrongPassword.append({u"userpw"_qs, u"nope"_qs});
        QTest::newRow("unknown op")
            << u"api_session.php"_qs << session + FormFields{{u"op"_qs, u"teleport"_qs}}
            << u"UNKNOWN_OP"_qs;
        QTest::newRow("missing dk") << u"api_session.php"_qs << noDk << u"BAD_REQUEST"_qs;
        QTest::newRow("unknown member")
            << u"api_session.php"_qs << stranger << u"MEMBER_NOT_FOUND"_qs;
        QTest::newRow("wrong password")
            << u"api_session.php"_qs << wrongPassword << u"AUTH_FAILED"_qs;
        QTest::newRow("wait queue without its schema")
            << u"api_wait_queue.php"_qs << session + FormFields{{u"op"_qs, u"probe"_qs}}
            << u"BAD_REQUEST"_qs;
        // The schema field gets this request past the BAD_REQUEST of the row above. probe is then
        // unknown, because no wait queue handler is registered in these tests.
        QTest::newRow("wait queue unknown op")
            << u"api_wait_queue.php"_qs
            << session + FormFields{{u"wait_queue_schema"_qs, u"1"_qs}, {u"op"_qs, u"probe"_qs}}
            << u"UNKNOWN_OP"_qs;
    }

    void frontsCheckTheCommonFields()
    {
        QFETCH(QString, file);
        QFETCH(FormFields, fields);
        QFETCH(QString, code);
        const RawReply reply = send(file, fields);
        QCOMPARE(reply.status, 200);
        checkEnvelope(reply);
        const QJsonObject object = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(object.value(u"ok"_qs), QJsonValue(false));
        QCOMPARE(object.value(u"code"_qs).toString(), code);
        QVERIFY(!object.value(u"msg"_qs).toString().isEmpty());
    }

    // With a count of 1 the first login uses the fault up and gets the 500; the same form then
    // gets its normal answer. The shared fixture is thus left without a fault for later tests.
    void faultIsUsedUpAfterItsCount()
    {
        StandinFault fault;
        fault.httpStatus = 500;
        fault.times = 1;
        m_service->setFault(u"api_login_try.php"_qs, fault);
        QCOMPARE(send(u"api_login_try.php"_qs, loginFields(u"demo5678"_qs)).status, 500);
        QCOMPARE(send(u"api_login_try.php"_qs, loginFields(u"demo5678"_qs)).status, 200);
    }

    // The form carries both user id and password, so finding the first in the line and not the
    // second shows that the password was left out of it.
    void passwordsNeverReachTheConsoleLine()
    {
        QStringList lines;
        connect(m_service.get(), &StandinService::requestHandled, this,
                [&lines](const QString &line) { lines.append(line); });
        send(u"api_login_try.php"_qs, loginFields(u"demo5678"_qs));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(u"demo1234"_qs));
        QVERIFY(!lines.first().contains(u"demo5678"_qs));
    }

    // Covers three ways to fail: a top level that is not an object, a member without userid and
    // password, and a file that does not exist.
    void brokenFixtureIsReported()
    {
        QString error;
        QVERIFY(!StandinState::fromJson("[1]", &error).has_value());
        QVERIFY(!error.isEmpty());
        QVERIFY(!StandinState::fromJson(R"({"members":[{"name":"x"}]})", &error).has_value());
        QVERIFY(!StandinState::fromFile(u"/nonexistent/fixture.json"_qs, &error).has_value());
    }
};

QTEST_GUILESS_MAIN(TestStandinService)
#include "tst_standinservice.moc"
