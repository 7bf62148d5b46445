/*
 * Checks the text rules of the charge page: how a product line is taken apart, which lines are
 * offered, what an order sends and how the service's answer is told to the member. A product line
 * has the form price===base+bonus===minutes, and the parsed fields feed both the order form and
 * the summary of an accepted order. Answers are handled in two stages, since a request that failed
 * may still have reached the service: `chargeOrderMayHaveArrived()` tells these cases apart, and
 * `unknownChargeOrderOutcome()` words them.
 */
#include "account/chargeoffers.h"

#include <QTest>

using namespace kavnir;

class TestChargeOffers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first row shows the trimming: blanks around the fields go, "660분 (11시간)" is cut to 660분,
    // and a fourth field is ignored.
    void parsesTheSelectedLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected"); // price, priceNum, jungRyang, bonus,
                                                   // totalMinStr, totalMin
        QTest::newRow("base and bonus, a remark after the minutes")
            << u" 10,000원 === 600+60 ===660분 (11시간)===★인기"_qs
            << QStringList{u"10,000원"_qs, u"10000"_qs, u"600"_qs,
                           u"60"_qs,       u"660분"_qs, u"660"_qs};
        // Without a plus the bonus is the text 0, not an empty one.
        QTest::newRow("no bonus") << u"10,000원===600===660분"_qs
                                  << QStringList{u"10,000원"_qs, u"10000"_qs, u"600"_qs,
                                                 u"0"_qs,        u"660분"_qs, u"660"_qs};
        // Of 300+30+5 the base is 300 and the bonus 30; the 5 is dropped. The total of 335 is read
        // from the third field and not added up, as 300 and 30 would give 330.
        QTest::newRow("second plus ends the bonus")
            << u"5,000원===300+30+5===335분"_qs
            << QStringList{u"5,000원"_qs, u"5000"_qs, u"300"_qs, u"30"_qs, u"335분"_qs, u"335"_qs};
        // The star stays in the price text but not in the number, 20000.
        QTest::newRow("star kept in the parse")
            << u"★20,000원===1200===1200분"_qs
            << QStringList{u"★20,000원"_qs, u"20000"_qs,  u"1200"_qs,
                           u"0"_qs,         u"1200분"_qs, u"1200"_qs};
    }

    void parsesTheSelectedLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        // The line under test sits at index 1 behind another valid line, so a parser that ignored
        // the index would fail.
        const ParsedProduct product = parseSelectedProduct({u"x===y===z"_qs, line}, 1);
        const QStringList keys{u"price"_qs, u"priceNum"_qs,    u"jungRyang"_qs,
                               u"bonus"_qs, u"totalMinStr"_qs, u"totalMin"_qs};
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(product.value(keys.at(i)), expected.at(i));
        // The line is kept untouched, with its leading blank and remark, because the order sends
        // it along.
        QCOMPARE(product.value(u"rawLine"_qs), line);
    }

    // No selection, an index one past the end of a single line, and a line with two of the three
    // fields. Each gives an empty product instead of a partly filled one.
    void noSelection_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("index");
        QTest::newRow("none selected") << QStringList{u"a===b===c"_qs} << -1;
        QTest::newRow("past the end") << QStringList{u"a===b===c"_qs} << 1;
        QTest::newRow("two fields") << QStringList{u"10,000원===600"_qs} << 0;
    }

    void noSelection()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, index);
        QVERIFY(parseSelectedProduct(lines, index).isEmpty());
    }

    void offeredLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("offered");
        // Builds one line per price with the same filler for the other fields, so rows differ in
        // price alone.
        const auto numbered = [](std::initializer_list<const char16_t *> prices) {
            QStringList lines;
            for (const char16_t *price : prices)
                lines << QString::fromUtf16(price) + u"===1===1분"_qs;
            return lines;
        };
        // Nine lines come back as six: the first seven without the 45,000 in third place.
        const QStringList nine = numbered({u"10,000", u"20,000", u"45,000", u"50,000", u"60,000",
                                           u"70,000", u"80,000", u"90,000", u"99,000"});
        QTest::newRow("nine lines, the third in the band")
            << nine << QStringList{nine[0], nine[1], nine[3], nine[4], nine[5], nine[6]};
        // 39,999 and 50,000 lie just outside the band on either side, so nothing is dropped and
        // all seven lines stay.
        const QStringList seven = numbered({u"1", u"2", u"3", u"4", u"5", u"39,999", u"50,000"});
        QTest::newRow("seven lines, none in the band") << seven << seven;
        // 45,000 is in the band, but with six lines in total nothing is taken out.
        const QStringList six = numbered({u"1", u"45,000", u"3", u"4", u"5", u"6"});
        QTest::newRow("six lines stay whole") << six << six;
        // The star makes 45,000 read as 0 here, so the first line stays. 40,000 is the lower edge
        // and belongs to the band, so the sixth line goes. Note the difference from
        // `parseSelectedProduct()`, which reads the number behind a star.
        const QStringList starred = numbered({u"★45,000", u"2", u"3", u"4", u"5", u"40,000", u"7"});
        QTest::newRow("a starred line counts as 0")
            << starred
            << QStringList{starred[0], starred[1], starred[2], starred[3], starred[4], starred[6]};
    }

    void offeredLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, offered);
        QCOMPARE(offeredProductLines(lines), offered);
    }

    // Stars are removed from what the row shows. The amount stays unsplit as 600+60, and the rest
    // is everything after the second separator, with later separators left in.
    void rowHidesStars()
    {
        const ProductRow row = productRow(u"★10,000원===600+60===660분===★인기==="_qs);
        QCOMPARE(row.price, u"10,000원"_qs);
        QCOMPARE(row.amount, u"600+60"_qs);
        QCOMPARE(row.rest, u"660분===인기==="_qs);
    }

    // A bank may come as an object with a label or as a plain text. An object without a label and
    // a blank text are skipped, so four entries give two banks.
    void productsReply_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QStringList>("banks"); // "-" for none carried
        QTest::newRow("lines and banks of both forms")
            << uR"({"ok":true,"lines":["a===b===c"],"banks":[{"label":"국민"},{"x":1}," ","신한"]})"_qs
            << true << 1 << QStringList{u"국민"_qs, u"신한"_qs};
        // A reply without lines is usable and has none. Missing banks stay distinct from an empty
        // list, so the caller can tell "not sent" from "sent empty".
        QTest::newRow("no lines, no banks")
            << uR"({"ok":true})"_qs << true << 0 << QStringList{u"-"_qs};
        QTest::newRow("ok false") << uR"({"ok":false,"lines":[]})"_qs << false << 0
                                  << QStringList{};
        QTest::newRow("lines not a list")
            << uR"({"ok":true,"lines":"a"})"_qs << false << 0 << QStringList{};
        QTest::newRow("HTML") << u"<html>"_qs << false << 0 << QStringList{};
    }

    void productsReply()
    {
        QFETCH(QString, body);
        QFETCH(bool, usable);
        QFETCH(int, lineCount);
        QFETCH(QStringList, banks);
        const auto reply = parseChargeProductsReply(body);
        QCOMPARE(reply.has_value(), usable);
        if (!reply)
            return;
        QCOMPARE(reply->lines.size(), lineCount);
        // The dash stands for an optional without a value; comparing with an empty list would hide
        // that difference.
        if (banks == QStringList{u"-"_qs})
            QVERIFY(!reply->banks);
        else
            QCOMPARE(reply->banks.value_or(QStringList{}), banks);
    }

    void orderFieldsInOrder()
    {
        // One text is left empty to see that the summary still names a game, as 미지정.
        ChargeOrder order{u"demo1234"_qs,
                          u"데모"_qs,
                          3,
                          QString(),
                          parseSelectedProduct({u"10,000원===600+60===660분"_qs}, 0),
                          u"국민 123"_qs,
                          u"홍길동"_qs};
        const FormFields fields = chargeOrderFields(order);
        QStringList keys;
        for (const auto &field : fields)
            keys << field.first;
        // The order of the fields is part of the check, not just their presence.
        QCOMPARE(keys, (QStringList{u"dk"_qs, u"userid"_qs, u"고객명"_qs, u"게임코드"_qs,
                                    u"회원게임"_qs, u"선택한상품"_qs, u"선택한정량"_qs,
                                    u"선택보나스"_qs, u"충전시간분"_qs, u"결제방법"_qs,
                                    u"우리계좌"_qs, u"입금자명"_qs, u"관리메모"_qs}));
        // The form sends the plain number 10000, while the memo field carries the product line as
        // it was offered, with its comma.
        QCOMPARE(formValue(fields, u"선택한상품"_qs), u"10000"_qs);
        QCOMPARE(formValue(fields, u"선택보나스"_qs), u"60"_qs);
        QCOMPARE(formValue(fields, u"충전시간분"_qs), u"660"_qs);
        QCOMPARE(formValue(fields, u"결제방법"_qs), u"계좌"_qs);
        QCOMPARE(formValue(fields, u"관리메모"_qs), u"10,000원===600+60===660분"_qs);

        // The summary takes its price and minutes from the same parsed product as the form, so the
        // two agree.
        const QMap<QString, QString> summary = acceptedOrderSummary(order);
        QCOMPARE(summary.value(u"game"_qs), u"미지정"_qs);
        QCOMPARE(summary.value(u"price"_qs), u"10000"_qs);
        QCOMPARE(summary.value(u"totalMin"_qs), u"660"_qs);
        QCOMPARE(summary.value(u"bank"_qs), u"국민 123"_qs);
        QCOMPARE(summary.value(u"depositor"_qs), u"홍길동"_qs);
    }

    void orderOutcome_data()
    {
        QTest::addColumn<QString>("body"); // "!" for a failed request
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("duration");
        QTest::newRow("accepted") << uR"({"ok":true})"_qs << true << QString() << 0;
        // A reply without `ok` counts as refused, and the service's own message is shown in place
        // of the general one.
        QTest::newRow("msg without ok") << uR"({"msg":"마감"})"_qs << false << u"마감"_qs << 2400;
        QTest::newRow("no msg") << uR"({"ok":false})"_qs << false << u"충전 신청에 실패했습니다."_qs
                                << 2400;
        QTest::newRow("not an object")
            << u"[]"_qs << false << u"충전 신청 응답을 확인할 수 없습니다."_qs << 2400;
        // A failed request puts the transport's text behind the bar and stays up 2600 ms instead
        // of 2400.
        QTest::newRow("time-out") << u"!"_qs << false << u"서버 연결 실패|시간 초과"_qs << 2600;
    }

    void orderOutcome()
    {
        QFETCH(QString, body);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(int, duration);
        // "!" becomes an empty optional, meaning that no body arrived. The second argument is the
        // transport's text, and rows with a usable reply show that it is not mixed into their
        // message.
        const ChargeOrderOutcome outcome =
            chargeOrderOutcome(body == u"!" ? std::nullopt : std::optional(body), u"시간 초과"_qs);
        QCOMPARE(outcome.accepted, accepted);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.durationMs, duration);
        if (!accepted)
            QCOMPARE(outcome.title, u"신청 실패"_qs);
    }

    // An order that may have reached the service is never reported as failed: the member
    // is told that its outcome is unknown and whom to ask before ordering again.
    void orderThatMayHaveArrived_data()
    {
        // The enums travel as plain integers, so they need no registration with Qt's type system.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("networkError");
        QTest::addColumn<bool>("mayHaveArrived");
        // The network error reads as cancelled here, so the kind of failure has to decide: the
        // order may have been taken before the wait ran out.
        QTest::newRow("time-out") << int(TransportFailureKind::timeout)
                                  << int(QNetworkReply::OperationCanceledError) << true;
        QTest::newRow("connection dropped after sending")
            << int(TransportFailureKind::network) << int(QNetworkReply::RemoteHostClosedError)
            << true;
        // No connection came about in this row or the next, so the order cannot have left the
        // launcher and may be reported as failed.
        QTest::newRow("connection refused") << int(TransportFailureKind::network)
                                            << int(QNetworkReply::ConnectionRefusedError) << false;
        QTest::newRow("host not found")
            << int(TransportFailureKind::network) << int(QNetworkReply::HostNotFoundError) << false;
        // Here and in the next row the service did answer, so the outcome is not treated as
        // unknown.
        QTest::newRow("HTTP error") << int(TransportFailureKind::httpStatus)
                                    << int(QNetworkReply::InternalServerError) << false;
        QTest::newRow("not JSON") << int(TransportFailureKind::format)
                                  << int(QNetworkReply::NoError) << false;
    }

    void orderThatMayHaveArrived()
    {
        QFETCH(int, kind);
        QFETCH(int, networkError);
        QFETCH(bool, mayHaveArrived);
        TransportFailure failure{TransportFailureKind(kind), u"실패"_qs, 0,
                                 QNetworkReply::NetworkError(networkError)};
        QCOMPARE(chargeOrderMayHaveArrived(failure), mayHaveArrived);
    }

    void unknownOutcomeSaysHowToCheck()
    {
        const ChargeOrderOutcome unknown = unknownChargeOrderOutcome(u"1588-0000"_qs);
        QVERIFY(!unknown.accepted);
        QCOMPARE(unknown.title, u"신청 결과 확인 필요"_qs);
        QVERIFY(!unknown.title.contains(u"실패"_qs));
        // The bar separates the lines of a message. The first says that the outcome could not be
        // confirmed, and the third names the number to call.
        const QStringList lines = unknown.message.split(u'|');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).contains(u"확인하지 못했습니다"_qs), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(2).contains(u"고객센터(1588-0000)"_qs), qPrintable(lines.at(2)));
        // More than twice the 2400 to 2600 ms of a plain failure, since there are three lines and
        // a phone number to read.
        QVERIFY(unknown.durationMs >= 6000);
    }

    void htmlErrorPageIsAConnectionFailure()
    {
        // The transport's text is empty on purpose. Whatever follows the prefix must therefore
        // come from the failed parse, which the length check below relies on.
        const ChargeOrderOutcome outcome = chargeOrderOutcome(u"<html>error</html>"_qs, QString());
        QVERIFY2(outcome.message.startsWith(u"서버 연결 실패|"_qs), qPrintable(outcome.message));
        QVERIFY(outcome.message.size() > u"서버 연결 실패|"_qs.size());
        // Text that does not parse is timed like a lost connection, unlike "[]", which is valid
        // JSON and gets 2400 ms.
        QCOMPARE(outcome.durationMs, 2600);
    }
};

QTEST_GUILESS_MAIN(TestChargeOffers)
#include "tst_chargeoffers.moc"
