/*
 * Translates a legacy error code, the failure text and the game mode into a support code with a
 * reason and a raw engine code. classifySupportCode first tries the engine's own tag at the end of
 * the text; without an acceptable one it upper-cases the text and asks the override rules, then
 * the legacy table, then a fallback chosen by mode. Keywords are plain substrings of the
 * upper-cased text, so they must be written in upper case themselves. Where several fit, the order
 * of the lists decides, which makes that order part of the rules.
 */
#include "engine/supportcodetaxonomy.h"

#include "common/anchoredpattern.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kavnir {

namespace {

// The first choice whose keywords the text contains decides; the fallback otherwise.
struct KeywordChoice
{
    QStringList keywords;
    int code = 0;
};

struct KeywordRule
{
    QList<KeywordChoice> choices;
    int fallback = 0;
};

// One row of the legacy table: its codes and the rule in each mode family.
struct LegacyRow
{
    QList<int> legacyCodes;
    KeywordRule direct;
    KeywordRule gfe;
};

// The keyword rules that win over the legacy table, in their order. An empty code list
// applies to every legacy code.
struct OverrideRule
{
    QList<int> legacyCodes;
    bool gfeOnly = false;
    QStringList keywords;
    int code = 0;
};

// 0xC0000005 and -1073741819 are the same 32-bit status, once in hexadecimal and once as a signed
// decimal. The X is a capital because the text has been upper-cased.
const QStringList crashWords{u"0XC0000005"_qs, u"-1073741819"_qs, u"ACCESS VIOLATION"_qs,
                             u"PROCESS_EXIT"_qs};

// An empty keyword list gives false. An override rule without keywords therefore never applies,
// although one without legacy codes applies to all of them.
bool containsAny(const QString &upper, const QStringList &keywords)
{
    return std::any_of(keywords.cbegin(), keywords.cend(),
                       [&upper](const QString &keyword) { return upper.contains(keyword); });
}

int decide(const KeywordRule &rule, const QString &upper)
{
    for (const KeywordChoice &choice : rule.choices) {
        if (containsAny(upper, choice.keywords)) {
            return choice.code;
        }
    }
    return rule.fallback;
}

// Having no choices, such a rule gives its fallback whatever the text says.
KeywordRule fixed(int code)
{
    return KeywordRule{{}, code};
}

const KeywordRule &directStreamRule()
{
    // "DECODER ERROR, BLACK SCREEN" gives 255, because the decoder choice is asked first; "BLACK
    // SCREEN" alone gives 244, and a text without a keyword gives 233.
    static const KeywordRule rule{{{{u"DECODER"_qs, u"RENDER"_qs}, 255},
                                   {{u"FIRST FRAME"_qs, u"첫 화면"_qs, u"BLACK"_qs}, 244},
                                   {{u"DISCONNECT"_qs, u"PROCESS_EXIT"_qs}, 266}},
                                  233};
    return rule;
}

const KeywordRule &gfeStreamRule()
{
    // The narrower causes stand before the broader ones they can occur with: "FRAME CONVERSION
    // FAILED IN DECODER" gives 479, not 477, and "VIDEO QUEUE FULL BEFORE FIRST FRAME" gives 477,
    // not 466. Check such mixed texts before moving a row.
    static const KeywordRule rule{
        {{{u"PAIR"_qs, u"PIN"_qs}, 422},
         {{u"CERT"_qs, u"TLS"_qs, u"UNPAIRED"_qs}, 423},
         {{u"APPLIST"_qs}, 434},
         {{u"BRISKGAME"_qs, u"DIFFERENT APP"_qs}, 433},
         {{u"LAUNCH"_qs, u"RESUME"_qs, u"SESSIONURL"_qs}, 445},
         {{u"PROTECTED CONTENT"_qs, u"ML:-103"_qs}, 478},
         {{u"FRAME CONVERSION"_qs, u"ML:-104"_qs}, 479},
         {{u"DECODER"_qs, u"VIDEO QUEUE"_qs, u"BGRA"_qs}, 477},
         {{u"AUDIO"_qs, u"OPUS"_qs}, 489},
         {{u"NO VIDEO"_qs, u"FIRST FRAME"_qs, u"첫 화면"_qs, u"ML:-100"_qs, u"ML:-101"_qs}, 466},
         {{u"EARLY TERMINATION"_qs, u"ML:-102"_qs}, 456},
         {{u"SERVERINFO"_qs, u"DNS"_qs, u"UNREACHABLE"_qs}, 411},
         {{u"DISCONNECT"_qs, u"STREAM LOST"_qs}, 488}},
        455};
    return rule;
}

const QList<OverrideRule> &overrideRules()
{
    // OWNER_CONFLICT_REBOOT_REQUIRED must come before OWNER_CONFLICT, which it contains, or 522
    // would turn into 523. The bare "OWNER_" prefix is the broadest keyword, so it comes last and
    // is tied to four legacy codes: 4088 with "OWNER_BIND_FAILED" gives 534 instead of the table's
    // 533, while "OWNER_ACK_TIMEOUT" has already given 533.
    static const QList<OverrideRule> rules{
        {{4301}, true, {u"APP-GAME"_qs}, 526},
        {{}, false, {u"NO_FREE_SEAT_GAME_GROUP_NOT_CONFIGURED"_qs}, 156},
        {{}, false, {u"INVALID_TIME_WINDOW"_qs}, 511},
        {{}, false, {u"OWNER_CONFLICT_REBOOT_REQUIRED"_qs}, 522},
        {{}, false, {u"OWNER_CONFLICT"_qs, u"OWNER_NOT_BOUND"_qs}, 523},
        {{},
         false,
         {u"ACK_TIMEOUT"_qs, u"OWNER ACK"_qs, u"소유자 결합 응답이 없습니다"_qs,
          u"결합 채널 인증 시간이 초과"_qs},
         533},
        {{4077, 4088, 4096, 4098}, false, {u"OWNER_"_qs}, 534},
    };
    return rules;
}

const QList<LegacyRow> &legacyRows()
{
    static const KeywordRule crashOrStartUnknown{{{crashWords, 644}}, 556};
    // Each row holds the direct rule, then the GFE rule: 4060 gives 212 or 455. A legacy code
    // stands in one row only; a second entry further down would never be reached. In the GFE rule
    // for 4040, 4041 and 4202, UNPAIRED is asked before PAIR, because it contains PAIR and would
    // otherwise give 422 instead of 423.
    static const QList<LegacyRow> rows{
        {{4001, 4003}, fixed(244), fixed(466)},
        {{4002, 4302}, fixed(255), fixed(477)},
        {{4004}, fixed(552), fixed(552)},
        {{4005}, fixed(188), fixed(188)},
        {{4006, 4100}, fixed(177), fixed(177)},
        {{4007}, fixed(553), fixed(553)},
        {{4030, 4031, 4201}, fixed(211), fixed(411)},
        {{4040, 4041, 4202},
         KeywordRule{{{{u"CERT"_qs, u"TLS"_qs, u"UNPAIRED"_qs, u"PAIR"_qs, u"PIN"_qs}, 213}}, 222},
         KeywordRule{
             {{{u"CERT"_qs, u"TLS"_qs, u"UNPAIRED"_qs}, 423}, {{u"PAIR"_qs, u"PIN"_qs}, 422}},
             445}},
        {{4050, 4301}, directStreamRule(), gfeStreamRule()},
        {{4060}, fixed(212), fixed(455)},
        {{4077}, fixed(522), fixed(522)},
        {{4088}, fixed(533), fixed(533)},
        {{4096}, fixed(534), fixed(534)},
        {{4097}, fixed(554), fixed(554)},
        {{4098}, crashOrStartUnknown, crashOrStartUnknown},
        {{4099}, fixed(699), fixed(699)},
        {{4101}, fixed(133), fixed(133)},
        {{4102},
         KeywordRule{{{{u"MAINTENANCE"_qs, u"ADMISSION_PAUSED"_qs}, 145}}, 144},
         KeywordRule{{{{u"MAINTENANCE"_qs, u"ADMISSION_PAUSED"_qs}, 145}}, 144}},
        {{4103}, fixed(155), fixed(155)},
        {{4104},
         KeywordRule{{{{u"NO_TIME"_qs, u"이용시간"_qs}, 122},
                      {{u"BAD_SEAT_RESPONSE"_qs, u"접속 정보"_qs}, 177}},
                     111},
         KeywordRule{{{{u"NO_TIME"_qs, u"이용시간"_qs}, 122},
                      {{u"BAD_SEAT_RESPONSE"_qs, u"접속 정보"_qs}, 177}},
                     111}},
        {{4105}, fixed(199), fixed(199)},
        {{4200}, fixed(544), fixed(544)},
        {{4203}, fixed(223), fixed(445)},
        {{4310}, fixed(566), fixed(566)},
        {{4401}, KeywordRule{{{crashWords, 644}}, 266}, KeywordRule{{{crashWords, 644}}, 488}},
        {{4402}, fixed(488), fixed(488)},
        {{4499}, fixed(699), fixed(699)},
    };
    return rows;
}

const QHash<int, QString> &reasonTable()
{
    // Also serves as the check for tags: parseErrorV2Tag accepts a reason only if it equals the
    // entry here, so changing a text makes tags with the former word fall back to the keyword
    // rules.
    static const QHash<int, QString> reasons{
        {101, u"START_REQUEST_INVALID"_qs},
        {111, u"AUTH_OR_ACCOUNT_DENIED"_qs},
        {122, u"NO_TIME"_qs},
        {133, u"SERVER_COMMUNICATION_FAILED"_qs},
        {144, u"SESSION_BUSY"_qs},
        {145, u"SESSION_ADMISSION_PAUSED"_qs},
        {155, u"NO_FREE_SEAT"_qs},
        {156, u"NO_FREE_SEAT_GAME_GROUP_NOT_CONFIGURED"_qs},
        {166, u"WAIT_QUEUE_FAILED"_qs},
        {177, u"SEAT_PAYLOAD_INVALID"_qs},
        {188, u"CLIENT_INSTALL_INCOMPLETE"_qs},
        {199, u"START_SERVER_INTERNAL"_qs},
        {211, u"DIRECT_SEAT_UNREACHABLE"_qs},
        {212, u"DIRECT_CONNECT_TIMEOUT"_qs},
        {213, u"DIRECT_AUTH_REJECTED"_qs},
        {222, u"DIRECT_APP_LAUNCH_FAILED"_qs},
        {223, u"DIRECT_APP_LAUNCH_TIMEOUT"_qs},
        {233, u"DIRECT_STREAM_START_FAILED"_qs},
        {244, u"DIRECT_FIRST_FRAME_FAILED"_qs},
        {255, u"DIRECT_DECODE_RENDER_FAILED"_qs},
        {266, u"DIRECT_RUNTIME_DISCONNECTED"_qs},
        {299, u"DIRECT_UNKNOWN"_qs},
        {411, u"GFE_BACKEND_UNREACHABLE"_qs},
        {412, u"GFE_HOST_INCOMPATIBLE"_qs},
        {422, u"GFE_PAIRING_REJECTED"_qs},
        {423, u"GFE_CERT_AUTH_FAILED"_qs},
        {433, u"GFE_APP_SELECTION_FAILED"_qs},
        {434, u"GFE_APPLIST_FAILED"_qs},
        {445, u"GFE_LAUNCH_RESUME_FAILED"_qs},
        {455, u"GFE_TRANSPORT_START_FAILED"_qs},
        {456, u"GFE_EARLY_TERMINATION"_qs},
        {466, u"GFE_FIRST_FRAME_TIMEOUT"_qs},
        {477, u"GFE_DECODE_RENDER_FAILED"_qs},
        {478, u"GFE_PROTECTED_CONTENT"_qs},
        {479, u"GFE_FRAME_CONVERSION_FAILED"_qs},
        {488, u"GFE_RUNTIME_DISCONNECTED"_qs},
        {489, u"GFE_AUDIO_INIT_FAILED"_qs},
        {491, u"GFE_CLEANUP_FAILED"_qs},
        {499, u"GFE_UNKNOWN"_qs},
        {511, u"INVALID_TIME_WINDOW"_qs},
        {522, u"OWNER_CONFLICT_REBOOT_REQUIRED"_qs},
        {523, u"OWNER_IDENTITY_MISMATCH"_qs},
        {526, u"GFE_APP_GAME_RESUME_FAILED"_qs},
        {533, u"OWNER_ACK_TIMEOUT"_qs},
        {534, u"OWNER_BIND_FAILED"_qs},
        {544, u"CLIENT_ENGINE_INIT_FAILED"_qs},
        {552, u"CLIENT_EXECUTION_BLOCKED"_qs},
        {553, u"CLIENT_ENGINE_DUPLICATE"_qs},
        {554, u"SECURE_LAUNCH_CONTEXT_INVALID"_qs},
        {556, u"CLIENT_ENGINE_START_UNKNOWN"_qs},
        {566, u"BILLING_START_UNCONFIRMED"_qs},
        {588, u"SESSION_STATE_MISMATCH"_qs},
        {599, u"COMMON_UNKNOWN"_qs},
        {644, u"PROCESS_CRASH"_qs},
        {699, u"SPECIAL_UNKNOWN"_qs},
    };
    return reasons;
}

// The reasons whose first contained keyword replaces the table's reason.
const QHash<int, QStringList> &keywordReasons()
{
    // For 534, a text with OPERATION_REPLAY reports that word as the reason; a text with none of
    // the three keeps OWNER_BIND_FAILED.
    static const QHash<int, QStringList> reasons{
        {523, {u"OWNER_CONFLICT"_qs, u"OWNER_NOT_BOUND"_qs}},
        {534, {u"OWNER_STATE_PERSIST_FAILED"_qs, u"OPERATION_REPLAY"_qs, u"INVALID_REQUEST"_qs}},
    };
    return reasons;
}

// The support codes the engine's tag may carry, each with its one allowed reason.
const QSet<int> &taggableCodes()
{
    static const QSet<int> codes{233, 244, 255, 411, 412, 422, 423, 433, 434, 445, 455,
                                 456, 466, 477, 478, 479, 488, 489, 491, 499, 526};
    return codes;
}

const QString errorTagOpening = u"[KAVNIR_ERROR_V2"_qs;

// An optional sign, then decimal digits or a 0x/0X hexadecimal number.
std::optional<qint64> parseTagInteger(const QString &text)
{
    // For "0x1A" the decimal form matches only the leading 0 and the anchoring rejects that, so
    // the hexadecimal form is taken and gives 26.
    static const AnchoredPattern shape(u"([+-]?)(?:([0-9]+)|0[xX]([0-9A-Fa-f]+))"_qs);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // Read as a signed number, the magnitude is at most 2^63 - 1, so the negation below cannot
    // overflow. "-9223372036854775808" is refused as a result.
    const qint64 magnitude = match.capturedLength(2) > 0 ? match.captured(2).toLongLong(&ok, 10)
                                                         : match.captured(3).toLongLong(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    return match.captured(1) == u"-" ? -magnitude : magnitude;
}

std::optional<QHash<QString, QString>> parseTagBody(const QString &body)
{
    static const QRegularExpression whiteSpace(u"\\s+"_qs);
    static const AnchoredPattern token(u"([a-z][a-z0-9_]*)=([A-Za-z0-9_.:+-]+)"_qs);
    QHash<QString, QString> values;
    for (const QString &piece : body.split(whiteSpace, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = token.match(piece);
        // One malformed piece or a repeated key rejects the whole tag: "a=1 a=2" gives nullopt, so
        // no choice between two values is ever made.
        if (!match.hasMatch() || values.contains(match.captured(1))) {
            return std::nullopt;
        }
        values.insert(match.captured(1), match.captured(2));
    }
    return values;
}

// Ties the code family to the mode that reported it: 244 is refused in mode 21 and 466 is refused
// in mode 12.
bool tagCodeFitsMode(int code, int gameMode)
{
    if (code >= 201 && code <= 299) {
        return isDirectGameMode(gameMode);
    }
    if ((code >= 401 && code <= 499) || code == 526) {
        return isGfeGameMode(gameMode);
    }
    return true;
}

// The raw engine code the tag names, or the stage it reached in a GFE mode.
std::optional<QString> tagRawEngineCode(const QHash<QString, QString> &values, int gameMode)
{
    static const AnchoredPattern rawShape(u"[A-Z_]+:(?:-?[0-9]+|0x[0-9A-Fa-f]+)"_qs);
    // There are three outcomes: nullopt makes the caller reject the tag, an empty string means
    // that no raw code is known, and any other text is the code. "WSA:10060" is taken over as it
    // stands and "WSA:abc" rejects the tag.
    const QString raw = values.value(u"raw_engine_code"_qs);
    if (!raw.isEmpty()) {
        return rawShape.matches(raw) ? std::optional(raw) : std::nullopt;
    }
    const auto stage = values.constFind(u"engine_stage"_qs);
    if (stage == values.constEnd() || !isGfeGameMode(gameMode)) {
        return QString();
    }
    // Only the hexadecimal prefix is put in lower case: stage "0X3" becomes "GFE_STAGE:0x3".
    QString written = *stage;
    if (written.startsWith(u"0X")) {
        written.replace(0, 2, u"0x"_qs);
    }
    return u"GFE_STAGE:"_qs + written;
}

} // namespace

bool isGfeGameMode(int gameMode)
{
    return gameMode == 21 || gameMode == 22;
}

bool isDirectGameMode(int gameMode)
{
    return gameMode >= 10 && gameMode <= 13;
}

bool isValidSupportCode(int code)
{
    // The bands leave out the round hundreds and the whole 300 range; this set also takes out
    // codes with three equal digits. So 400 and 444 are invalid, while 445 is valid.
    static const QSet<int> excluded{333, 444, 555, 666, 777, 888};
    const bool inBand = (code >= 101 && code <= 199) || (code >= 201 && code <= 299) ||
                        (code >= 401 && code <= 499) || (code >= 501 && code <= 599) ||
                        (code >= 601 && code <= 699);
    return inBand && !excluded.contains(code);
}

int directStreamKeywordCode(const QString &upper)
{
    return decide(directStreamRule(), upper);
}

int gfeKeywordCode(const QString &upper)
{
    return decide(gfeStreamRule(), upper);
}

int mapLegacyToSupportCode(bool gfe, int legacyCode, const QString &upper, int gameMode)
{
    // Asked before the table, so a clear keyword beats the meaning of the legacy code. 4301 with
    // "APP-GAME" gives 526 in a GFE mode; in other modes that rule is skipped and the stream
    // keywords decide.
    for (const OverrideRule &rule : overrideRules()) {
        const bool codeApplies =
            rule.legacyCodes.isEmpty() || rule.legacyCodes.contains(legacyCode);
        if (codeApplies && (gfe || !rule.gfeOnly) && containsAny(upper, rule.keywords)) {
            return rule.code;
        }
    }
    for (const LegacyRow &row : legacyRows()) {
        if (row.legacyCodes.contains(legacyCode)) {
            // A mode that is neither direct nor GFE uses the direct rule as well.
            return decide(gfe ? row.gfe : row.direct, upper);
        }
    }
    // Reached for legacy codes that are in no row: 4999 gives 499 in mode 21, 299 in mode 12 and
    // 599 in a mode of neither family, provided no override matched.
    if (gfe) {
        return 499;
    }
    return isDirectGameMode(gameMode) ? 299 : 599;
}

QString reasonCodeFor(int legacyCode, const QString &upper, int supportCode)
{
    Q_UNUSED(legacyCode)
    for (const QString &keyword : keywordReasons().value(supportCode)) {
        if (upper.contains(keyword)) {
            return keyword;
        }
    }
    // A support code without an entry gives an empty reason.
    return reasonTable().value(supportCode);
}

QString extractRawEngineCode(const QString &upper)
{
    static const QRegularExpression timeoutNumber(u"\\b(?:WSA\\s*[:=]\\s*)?10060\\b"_qs);
    static const QRegularExpression named(
        u"\\b(ML|WSA|HRESULT|WINNT|GFE_STAGE|LEGACY_EXIT|PROCESS_EXIT)\\s*[:=]\\s*(-?(?:0X[0-9A-F]+|[0-9]+))"_qs);
    static const QRegularExpression bridgeOrMl(u"(^|[^0-9])(-(?:10[0-4]|700[1-6]))([^0-9]|$)"_qs);
    static const QRegularExpression bareTimeout(u"(^|[^0-9])(10060)([^0-9]|$)"_qs);

    // The steps run from the most telling sign to the weakest, and the first hit ends the search.
    // A text with both a crash status and 10060 is therefore reported as the crash.
    if (upper.contains(u"0XC0000005") || upper.contains(u"-1073741819")) {
        return u"WINNT:0xC0000005"_qs;
    }
    if (timeoutNumber.match(upper).hasMatch()) {
        return u"WSA:10060"_qs;
    }
    // Spaces around the sign are dropped: "HRESULT = 0X80070005" becomes "HRESULT:0X80070005".
    if (const QRegularExpressionMatch match = named.match(upper);
        match.hasMatch() && !match.captured(2).isEmpty()) {
        return match.captured(1).trimmed() + u':' + match.captured(2);
    }
    // Finds the bare numbers -100 to -104 and -7001 to -7006. The neighbours must not be digits,
    // so -1005 is not read as -100. "ERROR -7003" gives "BRIDGE:-7003" and "ERROR -102" gives
    // "ML:-102".
    if (const QRegularExpressionMatch match = bridgeOrMl.match(upper);
        match.hasMatch() && !match.captured(2).isEmpty()) {
        const QString value = match.captured(2);
        return (value.startsWith(u"-70") ? u"BRIDGE:"_qs : u"ML:"_qs) + value;
    }
    // Catches what the word boundaries above miss: in "ERR10060" the number follows a letter
    // directly, so only this looser pattern finds it.
    if (bareTimeout.match(upper).hasMatch()) {
        return u"WSA:10060"_qs;
    }
    return {};
}

// Accepts a tag only if every check holds; any doubt gives nullopt, and classifySupportCode goes
// on with the keyword rules. The tag must close the text, with nothing but white space after it.
std::optional<SupportCodeInfo> parseErrorV2Tag(const QString &text, int legacyCode, int gameMode)
{
    static const QRegularExpression tag(u"\\[KAVNIR_ERROR_V2 ([^\\]\\r\\n]+)\\]\\s*$"_qs);
    if (legacyCode != 4301) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = tag.match(text);
    // An earlier tag opening in front of the match makes the text ambiguous, so neither tag is
    // used.
    if (!match.hasMatch() || text.left(match.capturedStart()).contains(errorTagOpening)) {
        return std::nullopt;
    }
    const std::optional<QHash<QString, QString>> values = parseTagBody(match.captured(1));
    if (!values || values->value(u"code_schema"_qs) != u"2") {
        return std::nullopt;
    }
    const std::optional<qint64> code = parseTagInteger(values->value(u"support_code_v2"_qs));
    // The range is tested on the 64-bit number before the cast: 4294967751, which is 2^32 + 455,
    // would otherwise pass as 455.
    if (!code || *code < 0 || *code > 999 || !isValidSupportCode(int(*code))) {
        return std::nullopt;
    }
    const int supportCode = int(*code);
    const QString reason = values->value(u"reason_code"_qs);
    // Code, reason and mode must agree: 455 is accepted only with GFE_TRANSPORT_START_FAILED and
    // only in a GFE mode.
    if (!taggableCodes().contains(supportCode) || reasonTable().value(supportCode) != reason ||
        !tagCodeFitsMode(supportCode, gameMode)) {
        return std::nullopt;
    }
    // The stage is optional, but a bad one rejects the tag even when raw_engine_code is present
    // and the stage itself would not be used.
    if (values->contains(u"engine_stage"_qs)) {
        const std::optional<qint64> stage = parseTagInteger(values->value(u"engine_stage"_qs));
        if (!stage || *stage < 1 || *stage > 11) {
            return std::nullopt;
        }
    }
    const std::optional<QString> raw = tagRawEngineCode(*values, gameMode);
    if (!raw) {
        return std::nullopt;
    }
    return SupportCodeInfo{supportCode, legacyCode, reason, *raw};
}

SupportCodeInfo classifySupportCode(const QString &text, int legacyCode, int gameMode)
{
    // Works on the text as received, because the tag's keys are in lower case and would not match
    // after toUpper.
    if (std::optional<SupportCodeInfo> tagged = parseErrorV2Tag(text, legacyCode, gameMode)) {
        return *tagged;
    }
    const QString upper = text.toUpper();
    int code = mapLegacyToSupportCode(isGfeGameMode(gameMode), legacyCode, upper, gameMode);
    // Keeps a table entry outside the valid bands from getting out. The replacement comes before
    // the reason is looked up, so code and reason still belong together.
    if (!isValidSupportCode(code)) {
        code = 699;
    }
    return SupportCodeInfo{code, legacyCode, reasonCodeFor(legacyCode, upper, code),
                           extractRawEngineCode(upper)};
}

int supportCodeForLegacyCode(int legacyCode, const QString &text, int gameMode)
{
    // Only 4000 to 4999 without 4400 is translated; other numbers come back unchanged. 445 stays
    // 445 and 4400 stays 4400, while 4040 in a direct mode without keywords in the text becomes
    // 222.
    const bool classified = legacyCode >= 4000 && legacyCode <= 4999 && legacyCode != 4400;
    return classified ? classifySupportCode(text, legacyCode, gameMode).supportCode : legacyCode;
}

FormFields supportCodeFields(const SupportCodeInfo &info)
{
    FormFields fields{{u"code_schema"_qs, u"2"_qs},
                      {u"support_code_v2"_qs, QString::number(info.supportCode)},
                      {u"legacy_code"_qs, QString::number(info.legacyCode)},
                      {u"reason_code"_qs, info.reasonCode}};
    // The field is left out when no raw code was found, rather than sent empty.
    if (!info.rawEngineCode.isEmpty()) {
        fields.append({u"raw_engine_code"_qs, info.rawEngineCode});
    }
    return fields;
}

} // namespace kavnir
