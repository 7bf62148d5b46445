/*
 * Checks how an error text, a legacy code and a game mode become a support code with its reason
 * and, where one is found, a raw engine code. A well-formed tag at the end of the text decides
 * first; otherwise keywords in the text and tables by code and mode do. The tag parser and the raw
 * code search are also tested alone, since a wrong result of classifySupportCode does not show
 * which step failed. The last tests cover which legacy codes are classified at all and the field
 * order in which a result is sent.
 */
#include "engine/supportcodetaxonomy.h"

#include <QTest>

using namespace kavnir;

namespace {

// A tag that is valid for 4301 in a GFE mode, shared by two tables. The two literals are joined
// into one string, so the space at the end of the first is needed to keep the fields apart.
const QString tagged466 = u"stream stopped [KAVNIR_ERROR_V2 code_schema=2 support_code_v2=466 "
                          u"reason_code=GFE_FIRST_FRAME_TIMEOUT engine_stage=7]"_qs;

} // namespace

class TestSupportCodeTaxonomy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classification_data()
    {
        QTest::addColumn<int>("legacyCode");
        QTest::addColumn<int>("gameMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("supportCode");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("rawEngineCode");

        // The mode picks the family for the same legacy code: the direct mode 11 gives 244, the
        // GFE mode 21 gives 466. For an unknown code the families end in 299, 499 and, for a mode
        // in neither group, 599.
        QTest::newRow("first frame, direct")
            << 4001 << 11 << QString() << 244 << u"DIRECT_FIRST_FRAME_FAILED"_qs << QString();
        QTest::newRow("first frame, GFE")
            << 4001 << 21 << QString() << 466 << u"GFE_FIRST_FRAME_TIMEOUT"_qs << QString();
        QTest::newRow("unknown code, direct")
            << 4000 << 11 << QString() << 299 << u"DIRECT_UNKNOWN"_qs << QString();
        QTest::newRow("unknown code, GFE")
            << 4000 << 22 << QString() << 499 << u"GFE_UNKNOWN"_qs << QString();
        QTest::newRow("unknown code, other mode")
            << 4000 << 30 << QString() << 599 << u"COMMON_UNKNOWN"_qs << QString();
        // PROCESS_EXIT turns 4401 into a crash. -1073741819 is the signed 32-bit reading of
        // 0xC0000005 (4294967296 - 1073741819 = 3221225477), and the raw code shows the
        // hexadecimal form.
        QTest::newRow("exit before first frame is a crash")
            << 4401 << 11
            << u"process_exit · 원격 엔진이 첫 화면 확인 전에 종료되었습니다. PROCESS_EXIT=-1073741819"_qs
            << 644 << u"PROCESS_CRASH"_qs << u"WINNT:0xC0000005"_qs;
        // The same legacy code without crash words stays a lost connection, so the words and not
        // the code make the difference.
        QTest::newRow("runtime disconnect without crash words, GFE")
            << 4401 << 21 << u"stream lost"_qs << 488 << u"GFE_RUNTIME_DISCONNECTED"_qs
            << QString();
        QTest::newRow("owner state persist reason")
            << 4096 << 11 << u"bind failed: OWNER_STATE_PERSIST_FAILED"_qs << 534
            << u"OWNER_STATE_PERSIST_FAILED"_qs << QString();
        // The owner words count for 4096 but not for 4050, where the table gives the direct start
        // failure.
        QTest::newRow("owner words with an unrelated code stay in the table")
            << 4050 << 11 << u"OWNER_STATE_PERSIST_FAILED"_qs << 233
            << u"DIRECT_STREAM_START_FAILED"_qs << QString();
        // The words are in lower case here and still match, so the keyword search ignores case.
        QTest::newRow("time window wins over any code")
            << 4301 << 22 << u"seat refused: invalid_time_window"_qs << 511
            << u"INVALID_TIME_WINDOW"_qs << QString();
        // The longer name contains OWNER_CONFLICT. If the plain conflict were looked for first, it
        // would match here and the need for a reboot would be lost.
        QTest::newRow("reboot-required conflict before plain conflict")
            << 4077 << 11 << u"OWNER_CONFLICT_REBOOT_REQUIRED"_qs << 522
            << u"OWNER_CONFLICT_REBOOT_REQUIRED"_qs << QString();
        QTest::newRow("owner not bound names its reason")
            << 4096 << 11 << u"OWNER_NOT_BOUND"_qs << 523 << u"OWNER_NOT_BOUND"_qs << QString();
        QTest::newRow("Korean owner ack text") << 4096 << 11 << u"소유자 결합 응답이 없습니다"_qs
                                               << 533 << u"OWNER_ACK_TIMEOUT"_qs << QString();
        // These words need both the code and the mode: with 4301 in GFE they give 526, while the
        // next row has the same text in a direct mode and gets 233.
        QTest::newRow("app-game resume only for 4301 in GFE")
            << 4301 << 21 << u"APP-GAME resume failed"_qs << 526 << u"GFE_APP_GAME_RESUME_FAILED"_qs
            << QString();
        QTest::newRow("app-game in a direct mode is a stream start failure")
            << 4301 << 11 << u"APP-GAME resume failed"_qs << 233 << u"DIRECT_STREAM_START_FAILED"_qs
            << QString();
        QTest::newRow("game group not configured")
            << 4103 << 11 << u"NO_FREE_SEAT_GAME_GROUP_NOT_CONFIGURED"_qs << 156
            << u"NO_FREE_SEAT_GAME_GROUP_NOT_CONFIGURED"_qs << QString();
        // The support code and the raw code are found separately: the time-out leads to the launch
        // failure 222, and its number is still reported as WSA:10060.
        QTest::newRow("pairing refusal times out, direct")
            << 4040 << 11 << u"WSA 10060 timeout"_qs << 222 << u"DIRECT_APP_LAUNCH_FAILED"_qs
            << u"WSA:10060"_qs;
        QTest::newRow("pairing words, direct")
            << 4041 << 12 << u"pin rejected"_qs << 213 << u"DIRECT_AUTH_REJECTED"_qs << QString();
        // UNPAIRED reads differently by code: for 4040 it is a certificate failure (423), for 4050
        // a pairing refusal (422). UNPAIRED also contains PAIR, so the order of the two checks
        // matters for 4040.
        QTest::newRow("unpaired is a certificate failure for 4040 in GFE")
            << 4040 << 21 << u"host says UNPAIRED"_qs << 423 << u"GFE_CERT_AUTH_FAILED"_qs
            << QString();
        QTest::newRow("unpaired is a pairing refusal for 4050 in GFE")
            << 4050 << 21 << u"host says UNPAIRED"_qs << 422 << u"GFE_PAIRING_REJECTED"_qs
            << QString();
        QTest::newRow("GFE launch refusal without pairing words")
            << 4202 << 22 << u"refused"_qs << 445 << u"GFE_LAUNCH_RESUME_FAILED"_qs << QString();
        QTest::newRow("bridge error number") << 4030 << 11 << u"err -7003 x"_qs << 211
                                             << u"DIRECT_SEAT_UNREACHABLE"_qs << u"BRIDGE:-7003"_qs;
        // The raw code search takes both = and : and writes ML:-101 either way, but the keyword
        // rule for the first frame knows the colon alone. So this row stays at 455 and the next
        // one becomes 466.
        QTest::newRow("ml with equals sign is no GFE keyword")
            << 4050 << 21 << u"ml=-101"_qs << 455 << u"GFE_TRANSPORT_START_FAILED"_qs
            << u"ML:-101"_qs;
        QTest::newRow("ml with colon is the first-frame keyword")
            << 4050 << 21 << u"ml:-101"_qs << 466 << u"GFE_FIRST_FRAME_TIMEOUT"_qs << u"ML:-101"_qs;
        // The text names both the decoder and the first frame. In a direct mode the decoder has to
        // win, or this would become 244.
        QTest::newRow("direct decoder before first frame")
            << 4301 << 11 << u"decoder failed before first frame"_qs << 255
            << u"DIRECT_DECODE_RENDER_FAILED"_qs << QString();
        QTest::newRow("direct black picture") << 4050 << 13 << u"black picture"_qs << 244
                                              << u"DIRECT_FIRST_FRAME_FAILED"_qs << QString();
        QTest::newRow("GFE audio")
            << 4301 << 22 << u"opus init"_qs << 489 << u"GFE_AUDIO_INIT_FAILED"_qs << QString();
        QTest::newRow("GFE protected content by engine number")
            << 4301 << 22 << u"ML:-103"_qs << 478 << u"GFE_PROTECTED_CONTENT"_qs << u"ML:-103"_qs;
        // The prefix comes out as 0X because the text is upper-cased before the search. Raw codes
        // named in a tag keep the case they were written in.
        QTest::newRow("hexadecimal HRESULT keeps its prefix")
            << 4200 << 11 << u"init hresult=0x80004005"_qs << 544 << u"CLIENT_ENGINE_INIT_FAILED"_qs
            << u"HRESULT:0X80004005"_qs;
        // 4098 is a crash when the text says so and otherwise an unknown start failure, 556.
        QTest::newRow("start crash")
            << 4098 << 11 << u"access violation"_qs << 644 << u"PROCESS_CRASH"_qs << QString();
        QTest::newRow("start unknown") << 4098 << 11 << u"no reply"_qs << 556
                                       << u"CLIENT_ENGINE_START_UNKNOWN"_qs << QString();
        QTest::newRow("admission paused") << 4102 << 11 << u"maintenance"_qs << 145
                                          << u"SESSION_ADMISSION_PAUSED"_qs << QString();
        QTest::newRow("busy") << 4102 << 11 << QString() << 144 << u"SESSION_BUSY"_qs << QString();
        // 4104 covers three cases, told apart by the text: no time left (122), a bad seat reply
        // (177) and, without either, a refused account (111).
        QTest::newRow("no time, Korean")
            << 4104 << 11 << u"이용시간 없음"_qs << 122 << u"NO_TIME"_qs << QString();
        QTest::newRow("bad seat reply")
            << 4104 << 11 << u"접속 정보 없음"_qs << 177 << u"SEAT_PAYLOAD_INVALID"_qs << QString();
        QTest::newRow("account refused")
            << 4104 << 11 << QString() << 111 << u"AUTH_OR_ACCOUNT_DENIED"_qs << QString();
        QTest::newRow("billing start")
            << 4310 << 21 << QString() << 566 << u"BILLING_START_UNCONFIRMED"_qs << QString();
        QTest::newRow("launch context")
            << 4097 << 11 << QString() << 554 << u"SECURE_LAUNCH_CONTEXT_INVALID"_qs << QString();
        // The tag gives the support code and the reason, and its engine_stage=7 becomes the raw
        // code GFE_STAGE:7.
        QTest::newRow("tag accepted in GFE")
            << 4301 << 22 << tagged466 << 466 << u"GFE_FIRST_FRAME_TIMEOUT"_qs << u"GFE_STAGE:7"_qs;
        // A refused tag leaves nothing behind: the table decides, and the stage is not used as a
        // raw code.
        QTest::newRow("tag of a GFE code rejected in a direct mode")
            << 4301 << 11 << tagged466 << 233 << u"DIRECT_STREAM_START_FAILED"_qs << QString();
    }

    void classification()
    {
        QFETCH(int, legacyCode);
        QFETCH(int, gameMode);
        QFETCH(QString, text);
        QFETCH(int, supportCode);
        QFETCH(QString, reason);
        QFETCH(QString, rawEngineCode);

        // The arguments come in another order than the columns: text, legacy code, mode. The last
        // two are both int, so swapping them would still compile.
        const SupportCodeInfo info = classifySupportCode(text, legacyCode, gameMode);
        QCOMPARE(info.supportCode, supportCode);
        // The legacy code has to come back unchanged, whatever support code was chosen.
        QCOMPARE(info.legacyCode, legacyCode);
        QCOMPARE(info.reasonCode, reason);
        QCOMPARE(info.rawEngineCode, rawEngineCode);
    }

    // The tag decides only when every one of its rules holds; otherwise the keyword
    // rules read the whole text.
    void errorTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("legacyCode");
        QTest::addColumn<int>("gameMode");
        QTest::addColumn<bool>("accepted");

        // The smallest accepted content. Rows add one field to it, so a refusal can be put down to
        // that field.
        const QString body =
            u"code_schema=2 support_code_v2=466 reason_code=GFE_FIRST_FRAME_TIMEOUT"_qs;
        // The text before the tag shows that a tag need not start the message. The return type is
        // named because + may give a string-builder expression that refers to temporaries;
        // returned as it is, it would outlive them.
        const auto tag = [](const QString &inside) -> QString {
            return u"x [KAVNIR_ERROR_V2 "_qs + inside + u']';
        };
        QTest::newRow("whole tag") << tagged466 << 4301 << 22 << true;
        QTest::newRow("white space after it")
            << QString(tagged466 + u"  \n"_qs) << 4301 << 22 << true;
        // The tag must end the text, apart from white space: a single full stop after it is enough
        // to refuse it.
        QTest::newRow("another character after it")
            << QString(tagged466 + u"."_qs) << 4301 << 22 << false;
        // Two tags are refused even though the last one is valid, so there is never a choice
        // between them.
        QTest::newRow("second tag before it")
            << QString(u"[KAVNIR_ERROR_V2 a=1] "_qs + tagged466) << 4301 << 22 << false;
        // The support code has to suit the legacy code as well: the tag that passes with 4301
        // fails with 4050.
        QTest::newRow("other legacy code") << tagged466 << 4050 << 22 << false;
        // The reason must be the one that belongs to the code. For 466 that is
        // GFE_FIRST_FRAME_TIMEOUT, and GFE_UNKNOWN is a real reason but belongs to 499.
        QTest::newRow("wrong reason for the code")
            << tag(u"code_schema=2 support_code_v2=466 reason_code=GFE_UNKNOWN"_qs) << 4301 << 22
            << false;
        QTest::newRow("no reason")
            << tag(u"code_schema=2 support_code_v2=466"_qs) << 4301 << 22 << false;
        QTest::newRow("stage too high")
            << tag(body + u" engine_stage=12"_qs) << 4301 << 22 << false;
        // 0xB is 11, the highest stage accepted, as 12 is refused in the row above. Numbers in a
        // tag may be hexadecimal.
        QTest::newRow("stage in hex") << tag(body + u" engine_stage=0xB"_qs) << 4301 << 22 << true;
        QTest::newRow("unknown keys are ignored")
            << tag(body + u" build=1.2.3"_qs) << 4301 << 22 << true;
        // A repeated key is refused even when both values agree.
        QTest::newRow("key twice") << tag(body + u" code_schema=2"_qs) << 4301 << 22 << false;
        QTest::newRow("upper-case key") << tag(body + u" Engine_stage=1"_qs) << 4301 << 22 << false;
        QTest::newRow("schema 1")
            << tag(u"code_schema=1 support_code_v2=466 reason_code=GFE_FIRST_FRAME_TIMEOUT"_qs)
            << 4301 << 22 << false;
        // 644 with PROCESS_CRASH is a result the classification itself gives, but a tag may not
        // claim it.
        QTest::newRow("code outside the tag table")
            << tag(u"code_schema=2 support_code_v2=644 reason_code=PROCESS_CRASH"_qs) << 4301 << 22
            << false;
        // 0x1D2 is 1 * 256 + 13 * 16 + 2 = 466.
        QTest::newRow("hexadecimal support code")
            << tag(u"code_schema=2 support_code_v2=0x1D2 reason_code=GFE_FIRST_FRAME_TIMEOUT"_qs)
            << 4301 << 22 << true;
        QTest::newRow("direct code in a direct mode")
            << tag(u"code_schema=2 support_code_v2=233 reason_code=DIRECT_STREAM_START_FAILED"_qs)
            << 4301 << 11 << true;
        // The mode has to match in both directions: direct codes are refused in GFE modes just as
        // GFE codes are in direct ones.
        QTest::newRow("direct code in a GFE mode")
            << tag(u"code_schema=2 support_code_v2=233 reason_code=DIRECT_STREAM_START_FAILED"_qs)
            << 4301 << 21 << false;
        QTest::newRow("app-game code in a direct mode")
            << tag(u"code_schema=2 support_code_v2=526 reason_code=GFE_APP_GAME_RESUME_FAILED"_qs)
            << 4301 << 12 << false;
        // A malformed optional field refuses the whole tag; it is not skipped as an unknown key
        // would be.
        QTest::newRow("badly formed raw engine code")
            << tag(body + u" raw_engine_code=ml:-101"_qs) << 4301 << 22 << false;
        QTest::newRow("lower-case tag name")
            << QString(u"x [kavnir_error_v2 "_qs + body + u']') << 4301 << 22 << false;
    }

    void errorTag()
    {
        QFETCH(QString, text);
        QFETCH(int, legacyCode);
        QFETCH(int, gameMode);
        QFETCH(bool, accepted);
        // Only acceptance is compared here. The content of an accepted tag is covered by
        // errorTagRawEngineCode and the classification rows.
        QCOMPARE(parseErrorV2Tag(text, legacyCode, gameMode).has_value(), accepted);
    }

    void errorTagRawEngineCode_data()
    {
        QTest::addColumn<QString>("inside");
        QTest::addColumn<int>("gameMode");
        QTest::addColumn<QString>("rawEngineCode");

        const QString body =
            u"code_schema=2 support_code_v2=233 reason_code=DIRECT_STREAM_START_FAILED"_qs;
        const QString gfeBody =
            u"code_schema=2 support_code_v2=455 reason_code=GFE_TRANSPORT_START_FAILED"_qs;
        QTest::newRow("named raw code wins over the stage")
            << QString(gfeBody + u" engine_stage=3 raw_engine_code=WSA:10060"_qs) << 21
            << u"WSA:10060"_qs;
        // The stage is copied as text and not turned into a decimal number. Only the prefix
        // changes, from 0X3 to 0x3.
        QTest::newRow("stage as written, hex prefix lower-cased")
            << QString(gfeBody + u" engine_stage=0X3"_qs) << 21 << u"GFE_STAGE:0x3"_qs;
        // Outside the GFE modes the stage gives no raw code, but the tag as a whole is still
        // accepted.
        QTest::newRow("no stage code in a direct mode")
            << QString(body + u" engine_stage=3"_qs) << 11 << QString();
        QTest::newRow("hexadecimal raw code")
            << QString(body + u" raw_engine_code=HRESULT:0x8000FFFF"_qs) << 11
            << u"HRESULT:0x8000FFFF"_qs;
    }

    void errorTagRawEngineCode()
    {
        QFETCH(QString, inside);
        QFETCH(int, gameMode);
        QFETCH(QString, rawEngineCode);
        const auto info = parseErrorV2Tag(QString(u"failed [KAVNIR_ERROR_V2 "_qs + inside + u']'),
                                          4301, gameMode);
        // QVERIFY returns when the tag was refused, so the lines below never read an empty
        // optional.
        QVERIFY(info);
        QCOMPARE(info->rawEngineCode, rawEngineCode);
        // The tag carries no legacy code; the value is the one passed in.
        QCOMPARE(info->legacyCode, 4301);
    }

    void rawEngineCode_data()
    {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("rawEngineCode");

        // The signed number and the hexadecimal form in the next row are the same 32 bits and
        // share one spelling, so one fault is not reported under two names.
        QTest::newRow("access violation number")
            << u"EXIT -1073741819"_qs << u"WINNT:0xC0000005"_qs;
        QTest::newRow("access violation hex") << u"CODE 0XC0000005"_qs << u"WINNT:0xC0000005"_qs;
        QTest::newRow("socket time-out named") << u"WSA=10060"_qs << u"WSA:10060"_qs;
        // 1100601 contains 10060 with a digit on both sides. Without a check of the neighbours
        // this would be reported as a socket time-out.
        QTest::newRow("time-out inside a longer number") << u"ID 1100601"_qs << QString();
        // Spaces around the separator are allowed and dropped from the result.
        QTest::newRow("named number") << u"LEGACY_EXIT : 42"_qs << u"LEGACY_EXIT:42"_qs;
        // ML:-5 is in the text, but the X before it makes ML part of a longer word.
        QTest::newRow("name inside a word is not a name") << u"XML:-5"_qs << QString();
        // A number without a name is taken as an ML code only inside a small range: -102 is, -105
        // in the next row is not.
        QTest::newRow("bare ml number") << u"FAILED -102"_qs << u"ML:-102"_qs;
        QTest::newRow("bare number out of the ml range") << u"FAILED -105"_qs << QString();
        // The start of the text counts as a boundary. In the next row -7006 is followed by another
        // digit and does not count.
        QTest::newRow("bridge number at the start") << u"-7006"_qs << u"BRIDGE:-7006"_qs;
        QTest::newRow("bridge number inside a longer number") << u"-70061"_qs << QString();
        QTest::newRow("nothing") << u"DECODER LOST"_qs << QString();
    }

    void rawEngineCode()
    {
        QFETCH(QString, upper);
        QFETCH(QString, rawEngineCode);
        QCOMPARE(extractRawEngineCode(upper), rawEngineCode);
    }

    void validSupportCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("valid");
        // Being in range is not enough: full hundreds are refused, and so are all the 3xx rows and
        // 444, 555 and 666. A repeated digit alone is not the reason, as 111 and 222 are results
        // of the classification above.
        for (const auto &[code, valid] : std::initializer_list<std::pair<int, bool>>{
                 {100, false}, {101, true},  {199, true},  {200, false}, {299, true},
                 {300, false}, {333, false}, {399, false}, {401, true},  {444, false},
                 {499, true},  {500, false}, {555, false}, {599, true},  {666, false},
                 {699, true},  {700, false}, {777, false}, {888, false}, {4001, false}}) {
            QTest::addRow("%d", code) << code << valid;
        }
    }

    void validSupportCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, valid);
        QCOMPARE(isValidSupportCode(code), valid);
    }

    // Whatever the code and mode, the classification gives a valid code with its
    // reason: a row of the tables that points at a code without a reason shows here.
    void everyLegacyCodeHasAValidCodeAndReason()
    {
        // The empty text tests the tables alone. The other two mix keywords of many rules, so that
        // different branches are reached for the various codes.
        const QStringList texts{QString(), u"owner_ pair cert decoder audio dns"_qs,
                                u"PROCESS_EXIT maintenance no_time"_qs};
        // 0 and 30 belong to neither mode group and reach the common codes. In all 7 * 1000 * 3 =
        // 21000 calls are made in one test.
        for (int mode : {0, 10, 11, 13, 21, 22, 30}) {
            for (int legacy = 4000; legacy <= 4999; ++legacy) {
                for (const QString &text : texts) {
                    const SupportCodeInfo info = classifySupportCode(text, legacy, mode);
                    QVERIFY2(isValidSupportCode(info.supportCode),
                             qPrintable(QString::number(legacy)));
                    // The loop has no row names, so the message carries a number. Here it is the
                    // support code, since that is the entry that lacks a reason.
                    QVERIFY2(!info.reasonCode.isEmpty(),
                             qPrintable(QString::number(info.supportCode)));
                }
            }
        }
    }

    void supportCodeForLegacyCode_data()
    {
        QTest::addColumn<int>("legacyCode");
        QTest::addColumn<int>("gameMode");
        QTest::addColumn<int>("shown");

        // Codes from 4000 to 4999 are classified, except 4400, which is shown as it is. Codes
        // outside the range also pass through unchanged, which the rows for 3999 and 5500 check.
        QTest::newRow("closed remote window is not classified") << 4400 << 11 << 4400;
        QTest::newRow("server-side end code") << 5500 << 11 << 5500;
        QTest::newRow("below the legacy range") << 3999 << 11 << 3999;
        QTest::newRow("first of the range") << 4000 << 21 << 499;
        QTest::newRow("just above 4400") << 4401 << 21 << 488;
        QTest::newRow("last of the range") << 4999 << 11 << 299;
        QTest::newRow("black screen") << 4001 << 11 << 244;
    }

    void supportCodeForLegacyCode()
    {
        QFETCH(int, legacyCode);
        QFETCH(int, gameMode);
        QFETCH(int, shown);
        // The namespace is needed: inside the class the plain name finds the slot of the same
        // name, which takes no arguments. The empty text leaves the result to the code and the
        // mode.
        QCOMPARE(kavnir::supportCodeForLegacyCode(legacyCode, QString(), gameMode), shown);
    }

    void wireFieldsInTheirOrder()
    {
        // The members are given by position, with the support code first and the legacy code
        // second. Both are int, so a swap would show only in the fields compared below.
        const FormFields withRaw = supportCodeFields(
            SupportCodeInfo{222, 4040, u"DIRECT_APP_LAUNCH_FAILED"_qs, u"WSA:10060"_qs});
        // The comparison covers the order of the fields as well as their values, so a new field
        // has to be added here in its place.
        const FormFields expected{{u"code_schema"_qs, u"2"_qs},
                                  {u"support_code_v2"_qs, u"222"_qs},
                                  {u"legacy_code"_qs, u"4040"_qs},
                                  {u"reason_code"_qs, u"DIRECT_APP_LAUNCH_FAILED"_qs},
                                  {u"raw_engine_code"_qs, u"WSA:10060"_qs}};
        QCOMPARE(withRaw, expected);
        // Without a raw code the field is left out altogether and not sent with an empty value.
        const FormFields withoutRaw =
            supportCodeFields(SupportCodeInfo{244, 4001, u"DIRECT_FIRST_FRAME_FAILED"_qs, {}});
        const FormFields expectedWithoutRaw{{u"code_schema"_qs, u"2"_qs},
                                            {u"support_code_v2"_qs, u"244"_qs},
                                            {u"legacy_code"_qs, u"4001"_qs},
                                            {u"reason_code"_qs, u"DIRECT_FIRST_FRAME_FAILED"_qs}};
        QCOMPARE(withoutRaw, expectedWithoutRaw);
    }
};

// Each test source defines its own main this way, so the three cannot be linked into one program.
QTEST_GUILESS_MAIN(TestSupportCodeTaxonomy)
#include "tst_supportcodetaxonomy.moc"
