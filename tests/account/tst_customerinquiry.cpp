/*
 * Checks how an inquiry from the account dialog becomes the form fields sent to the service. The
 * tests start from one valid inquiry, change a part of it and pass it to inquiryOperationFields(),
 * which either returns an ordered field list or an empty optional as a refusal. One test also
 * feeds real ledger entries through exportSessionLog() into the same function, so the log field is
 * checked as it would be sent. The remaining checks cover the texts and limits the dialog shows;
 * no request is made.
 */
#include "account/customerinquiry.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"

#include <QTest>

using namespace kavnir;

namespace {

const QString eventKey = u"k"_qs.repeated(32);

// A baseline that is accepted as it stands, so a refusal in a test comes from the field that test
// changed.
InquiryContent failureInquiry()
{
    return {u"좌석 배정 실패"_qs,
            u"접속장애"_qs,
            u"4103 접속오류났어요.\n해결해주세요."_qs,
            u"log"_qs,
            4103,
            11,
            QString()};
}

// Keeps the order and any duplicates, because the tests compare positions and not just presence.
QStringList keysOf(const FormFields &fields)
{
    QStringList keys;
    for (const auto &field : fields)
        keys << field.first;
    return keys;
}

} // namespace

class TestCustomerInquiry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SessionEventLedger::instance()->setLogFolder(QString()); }

    // Accepted codes run from 4000 to 5999, and the rows step just outside both ends with 3999 and
    // 6000.
    void refusesWhatMayNotBeSent_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("sent");
        QTest::newRow("failure inquiry") << u"접속장애"_qs << 4103 << u"질문"_qs << true;
        // Spaces around a category are tolerated; the category is matched after trimming.
        QTest::newRow("general with spaces") << u" 일반질문 "_qs << 4400 << u"질문"_qs << true;
        QTest::newRow("server end code") << u"일반질문"_qs << 5599 << u"질문"_qs << true;
        QTest::newRow("unknown category") << u"기타"_qs << 4103 << u"질문"_qs << false;
        QTest::newRow("code below 4000") << u"접속장애"_qs << 3999 << u"질문"_qs << false;
        QTest::newRow("code above 5999") << u"접속장애"_qs << 6000 << u"질문"_qs << false;
        QTest::newRow("blank question") << u"접속장애"_qs << 4103 << u" \n "_qs << false;
        // A lone NUL counts as blank, although QString::isEmpty() would be false for it.
        QTest::newRow("NUL only") << u"접속장애"_qs << 4103 << QString(QChar(u'\0')) << false;
        // Each of these syllables is one QString unit but three bytes in UTF-8, so 1000 passing
        // and 1001 failing shows that the limit counts characters, not bytes.
        QTest::newRow("1000 characters")
            << u"접속장애"_qs << 4103 << u"가"_qs.repeated(1000) << true;
        QTest::newRow("1001 characters")
            << u"접속장애"_qs << 4103 << u"가"_qs.repeated(1001) << false;
    }

    void refusesWhatMayNotBeSent()
    {
        QFETCH(QString, category);
        QFETCH(int, code);
        QFETCH(QString, question);
        QFETCH(bool, sent);
        InquiryContent content = failureInquiry();
        content.category = category;
        content.legacyCode = code;
        content.question = question;
        QCOMPARE(inquiryOperationFields(content, eventKey).has_value(), sent);
    }

    void fieldsInOrder()
    {
        const auto fields = inquiryOperationFields(failureInquiry(), eventKey);
        // QVERIFY leaves the test function on failure, so the dereferences below are reached only
        // with a value.
        QVERIFY(fields);
        const QStringList keys = keysOf(*fields);
        QCOMPARE(keys.mid(0, 4), (QStringList{u"op"_qs, u"event_key"_qs, u"inquiry_category"_qs,
                                              u"support_code"_qs}));
        QCOMPARE(keys.mid(keys.size() - 3),
                 (QStringList{u"question"_qs, u"session_log"_qs, u"selected_game_mode"_qs}));
        // The classification of the failure sits between the code and the question.
        QVERIFY(keys.size() > 7);
        QCOMPARE(formValue(*fields, u"op"_qs), u"home_inquiry_login"_qs);
        QCOMPARE(formValue(*fields, u"support_code"_qs), u"4103"_qs);
        QCOMPARE(formValue(*fields, u"selected_game_mode"_qs), u"11"_qs);

        // Code 5512 is accepted but gets no classification: four leading fields plus three
        // trailing ones make 7.
        InquiryContent serverEnd = failureInquiry();
        serverEnd.legacyCode = 5512;
        const auto plain = inquiryOperationFields(serverEnd, eventKey);
        QVERIFY(plain);
        QCOMPARE(plain->size(), 7); // no classification outside 4000..4999
    }

    void sessionLogCut()
    {
        InquiryContent content = failureInquiry();
        // The order of cleaning and cutting matters here. Cutting first would keep the two spaces
        // and only 11998 letters; trimming first leaves 12500 letters, of which 12000 remain.
        content.sessionLog = u"  "_qs + u"a"_qs.repeated(12500) + QChar(u'\0');
        const auto fields = inquiryOperationFields(content, eventKey);
        QVERIFY(fields);
        QCOMPARE(formValue(*fields, u"session_log"_qs), u"a"_qs.repeated(12000));
    }

    // What the dialog sends is the ledger's export: none of the secrets a log line could
    // hold leaves the machine with it.
    void sessionLogCarriesNoSecret()
    {
        const QStringList secrets{u"hunter2pw"_qs,   u"4821"_qs,
                                  u"tok3nValue"_qs,  u"k3yValue"_qs,
                                  u"s3cretValue"_qs, u"9f86d081884c7d659a2feaa0c55ad015"_qs};
        // Each line writes its secret differently: "=" ended by a comma, a bare space, a colon,
        // "=" ended by a bar, and "=" with spaces around it.
        logSessionEvent(u"AUTH"_qs, u"로그인"_qs, u"userpw=hunter2pw, 재시도"_qs);
        logSessionEvent(u"CONNECT"_qs, u"좌석"_qs, u"PIN 4821 수신"_qs);
        logSessionEvent(u"SESSION"_qs, u"소켓"_qs, u"token: tok3nValue"_qs);
        logSessionEvent(u"SESSION"_qs, u"설정"_qs, u"api_key=k3yValue|launch"_qs);
        logSessionEvent(u"SESSION"_qs, u"설정"_qs, u"client_secret = s3cretValue"_qs);
        // The logged value is 64 hex digits, while the list above holds the 32-digit half, so
        // leaving either half in place fails the test.
        logSessionEvent(u"SESSION"_qs, u"소유"_qs,
                        u"owner "_qs + u"9f86d081884c7d659a2feaa0c55ad015"_qs.repeated(2));
        // An ordinary line has to survive, or an export that dropped everything would pass the
        // secret checks.
        logSessionEvent(u"SESSION"_qs, u"보통"_qs, u"남은시간 600분"_qs);

        InquiryContent content = failureInquiry();
        content.sessionLog = exportSessionLog();
        const auto fields = inquiryOperationFields(content, eventKey);
        QVERIFY(fields);
        const QString log = formValue(*fields, u"session_log"_qs).value_or(QString());
        QVERIFY2(log.contains(u"남은시간 600분"_qs), qPrintable(log));
        // One marker for each of the six lines with a secret. The count covers the whole export,
        // so another test that logs a secret before this one would change it.
        QCOMPARE(log.count(u"[보호된 인증정보]"_qs), 6);
        for (const QString &secret : secrets)
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    void dialogTexts()
    {
        QCOMPARE(initialInquiryQuestion(InquiryKind::failure, 4400),
                 u"4400 접속오류났어요.\n해결해주세요."_qs);
        QCOMPARE(initialInquiryQuestion(InquiryKind::general, 4400), QString());
        QCOMPARE(inquiryQuestionError(u"   "_qs), u"질문내용을 입력해 주세요."_qs);
        QCOMPARE(inquiryQuestionError(u"가"_qs.repeated(1001)),
                 u"질문내용은 1,000글자 이하로 입력해 주세요."_qs);
        // 1003 units in total, but the outer spaces are trimmed before counting, which leaves
        // exactly 1000.
        QCOMPARE(inquiryQuestionError(u"  "_qs + u"가"_qs.repeated(1000) + u" "_qs), QString());
        QCOMPARE(inquiryCategory(InquiryKind::failure), u"접속장애"_qs);
        QCOMPARE(inquiryCategory(InquiryKind::general), u"일반질문"_qs);
    }
};

QTEST_GUILESS_MAIN(TestCustomerInquiry)
#include "tst_customerinquiry.moc"
