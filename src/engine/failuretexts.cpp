/*
 * Turns a failure code, the engine's text and a few session values into the Korean wording shown
 * to the member, and tells clock refusals from owner conflicts. Two tables map codes to fixed
 * texts, while connectFailureMessage handles the composed cases before its table and falls back to
 * the masked engine text. It does not remap codes itself: a 4096 that is really an owner conflict
 * gets the clock wording unless the caller has passed it through remapOwnerConflictCode first.
 * That remapping and the clock message share one test for the time window, so they agree on what a
 * clock refusal is.
 */
#include "engine/failuretexts.h"

#include "engine/supportcodetaxonomy.h"
#include "ledger/sensitivetextmasking.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace kavnir {

namespace {

// One text for a group of codes. The search stops at the first row holding the code, so a code
// listed in two rows of a table would get only the earlier text.
struct CodeText
{
    QList<int> legacyCodes;
    QString text;
};

const QList<CodeText> &shortLabels()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. A code without a row, such as 4099, gets the general label of
    // engineFailureShortLabel.
    static const QList<CodeText> labels{
        {{4001}, u"블랙화면"_qs},
        {{4002}, u"영상출력장치"_qs},
        {{4003}, u"타임오버-실패"_qs},
        {{4004}, u"실행차단"_qs},
        {{4005}, u"설치파일없음"_qs},
        {{4006}, u"실행정보오류"_qs},
        {{4007}, u"중복실행"_qs},
        {{4030, 4031, 4201}, u"PC응답없음"_qs},
        {{4040, 4041, 4202, 4203}, u"접속요청실패"_qs},
        {{4050, 4301, 4302}, u"영상초기화"_qs},
        {{4077}, u"좌석 보호잠금"_qs},
        {{4088}, u"좌석 소유확인지연"_qs},
        {{4096}, u"PC 시간 오류"_qs},
        {{4101}, u"서버통신"_qs},
        {{4102}, u"요청처리중"_qs},
        {{4103}, u"빈좌석없음"_qs},
        {{4104}, u"계정확인"_qs},
        {{4105}, u"서버내부오류"_qs},
        {{4200}, u"엔진초기화"_qs},
        {{4310}, u"과금시작확인"_qs},
        {{4401}, u"비정상종료"_qs},
    };
    return labels;
}

// The fixed messages; 4003 and 4096 are composed from the session's values.
const QList<CodeText> &customerMessages()
{
    // A row for 4003 or 4096 would have no effect here, because connectFailureMessage answers both
    // before it searches this table.
    static const QList<CodeText> messages{
        {{4001},
         u"PC방 컴퓨터에서 블랙화면이 계속 감지되었습니다.\n다른 좌석으로 다시 접속해 주세요."_qs},
        {{4002},
         u"PC방 컴퓨터의 모니터 또는 영상 출력장치에 문제가 있습니다.\n다른 좌석으로 다시 접속해 주세요."_qs},
        {{4004},
         u"보안 프로그램이 원격 접속 프로그램 실행을 막았을 수 있습니다.\n은행·보안 프로그램을 종료하거나 컴퓨터를 재부팅해 주세요."_qs},
        {{4005}, u"원격 접속 프로그램 파일을 찾지 못했습니다.\n프로그램을 다시 설치해 주세요."_qs},
        {{4006}, u"원격 접속 실행정보가 올바르지 않습니다.\n프로그램을 다시 실행해 주세요."_qs},
        {{4007},
         u"원격 접속 프로그램이 이미 실행 중입니다.\n기존 원격 화면을 먼저 종료해 주세요."_qs},
        {{4030, 4031, 4201},
         u"PC방 컴퓨터가 응답하지 않습니다.\n잠시 후 다른 좌석으로 다시 접속해 주세요."_qs},
        {{4040, 4041, 4202, 4203},
         u"PC방 컴퓨터가 접속 요청을 거부했습니다.\n잠시 후 다시 시도해 주세요."_qs},
        {{4050, 4301, 4302},
         u"영상 연결을 초기화하지 못했습니다.\n그래픽 드라이버 또는 보안 프로그램을 확인해 주세요."_qs},
        {{4060}, u"원격 화면 연결 시간이 초과되었습니다.\n잠시 후 다시 접속해 주세요."_qs},
        {{4077},
         u"할당된 PC에 이전 고객의 보호된 게임 상태가 남아 있습니다.\n고객님의 PC 시간 문제는 아닙니다. 잠시 후 다른 좌석으로 다시 접속해 주세요."_qs},
        {{4088},
         u"할당된 PC의 소유자 확인이 지연되었습니다.\n문제 좌석을 제외하고 잠시 후 다른 좌석으로 다시 연결합니다."_qs},
        {{4099, 4200, 4499},
         u"원격 접속 프로그램 내부 오류가 발생했습니다.\n프로그램을 다시 실행해 주세요."_qs},
        {{4101},
         u"접속 서버와 통신하지 못했습니다.\n인터넷 상태를 확인한 후 다시 시도해 주세요."_qs},
        {{4102}, u"접속 요청을 처리하는 중입니다.\n잠시 후 다시 시도해 주세요."_qs},
        {{4103}, u"현재 접속 가능한 좌석이 없습니다.\n잠시 후 다시 접속해 주세요."_qs},
        {{4104}, u"계정 또는 이용시간을 확인하지 못했습니다.\n다시 로그인해 주세요."_qs},
        {{4105}, u"접속 서버 내부 처리에 문제가 발생했습니다.\n잠시 후 다시 시도해 주세요."_qs},
        {{4310},
         u"원격 화면은 확인됐지만 이용시간 시작을 서버에서 확인하지 못했습니다.\n좌석을 안전하게 반납했으니 잠시 후 다시 접속해 주세요."_qs},
        {{4401}, u"원격 접속이 예기치 않게 종료되었습니다.\n잠시 후 다시 접속해 주세요."_qs},
    };
    return messages;
}

// Returns none instead of a default, because the two callers fall back differently: one to a fixed
// label, the other to the engine's own text.
std::optional<QString> lookUp(const QList<CodeText> &table, int legacyCode)
{
    for (const CodeText &entry : table) {
        if (entry.legacyCodes.contains(legacyCode)) {
            return entry.text;
        }
    }
    return std::nullopt;
}

// A failure text the tables do not know, shown as the engine wrote it but on one line
// and without the names the member must not see.
QString unknownFailureMessage(const QString &text)
{
    static const QRegularExpression whiteSpace(u"\\s+"_qs);
    QString flat = text;
    flat.replace(whiteSpace, u" "_qs);
    const QString masked = maskSensitiveText(flat.trimmed());
    // Tested after masking, so a text with nothing left by then still gives the member a sentence.
    return masked.isEmpty() ? u"원격 접속 중 알 수 없는 문제가 발생했습니다."_qs : masked;
}

} // namespace

QString engineFailureShortLabel(int legacyCode)
{
    return lookUp(shortLabels(), legacyCode).value_or(u"내부오류"_qs);
}

QString connectFailureMessage(int legacyCode, const QString &text,
                              const FailureMessageContext &context)
{
    const SupportCodeInfo info = classifySupportCode(text, legacyCode, context.gameMode);
    // Comes before the checks by legacy code, so this classification decides the message whichever
    // legacy code the failure carried. Both the support code and the reason must match.
    if (info.supportCode == 526 && info.reasonCode == u"GFE_APP_GAME_RESUME_FAILED") {
        return u"영상 연결을 초기화하지 못했습니다. APP-GAME"_qs;
    }
    // The limit comes from the context, so the message names the one in force: 45 starts it with
    // "45초 동안".
    if (legacyCode == 4003) {
        return QString::number(context.watchdogLimitSeconds) +
               u"초 동안 접속 완료 신호를 받지 못했습니다.\n잠시 후 다시 시도해 주세요."_qs;
    }
    if (legacyCode == 4096) {
        return timeMismatchMessage(text, context.clockOffset);
    }
    if (std::optional<QString> message = lookUp(customerMessages(), legacyCode)) {
        return *message;
    }
    return unknownFailureMessage(text);
}

// The measured difference is shown only when the text names the time window; otherwise the offset
// is ignored, even if it is known.
QString timeMismatchMessage(const QString &text,
                            std::optional<std::chrono::milliseconds> clockOffset)
{
    if (!mentionsInvalidTimeWindow(text)) {
        return u"고객 PC 또는 PC방 좌석의 시간 확인에 실패했습니다.\n[시간 동기화]를 실행한 뒤 다시 접속해 주세요."_qs;
    }
    return u"고객 PC와 PC방 좌석의 시간이 접속 허용 범위를 벗어났습니다.\n"_qs +
           clockDifferenceText(clockOffset) +
           u"\n[시간 동기화]를 누르고 Windows 권한 확인창에서 [예]를 선택한 뒤 다시 접속해 주세요."_qs;
}

QString clockDifferenceText(std::optional<std::chrono::milliseconds> clockOffset)
{
    if (!clockOffset) {
        return u"중앙 서버와의 정확한 시간 차이는 이번 응답에서 확인하지 못했습니다."_qs;
    }
    const qint64 offset = clockOffset->count();
    const QString duration = formatDurationKorean(*clockOffset);
    // Exactly 2000 ms either way still counts as small and takes the last sentence, which points
    // to the seat's clock instead.
    if (offset > 2000 || offset < -2000) {
        return u"고객님 시스템의 시간이 중앙 서버와 대략 "_qs + duration +
               u"가량 틀립니다. 고객 PC 시간이 약 "_qs + duration + u' ' +
               (offset < 0 ? u"빠릅니다"_qs : u"느립니다"_qs) + u'.';
    }
    return u"중앙 서버와 확인한 시간 차이는 약 "_qs + duration +
           u"입니다. 차이가 작다면 PC방 좌석의 시간이 틀렸을 수 있습니다."_qs;
}

QString formatDurationKorean(std::chrono::milliseconds duration)
{
    const qint64 millis = duration.count() < 0 ? -duration.count() : duration.count();
    // Rounding comes before the split into units, so 59600 ms becomes 60 seconds and reads "1분
    // 0초", not "60초". 1499 ms gives 1 second and 1500 ms gives 2.
    const qint64 seconds = (millis + 500) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    QStringList pieces;
    if (hours > 0) {
        pieces << QString::number(hours) + u"시간"_qs;
    }
    // Zero minutes are kept once there are hours: 3605000 ms reads "1시간 0분 5초". Seconds are added
    // even when 0, so the result is not empty.
    if (minutes > 0 || hours > 0) {
        pieces << QString::number(minutes) + u"분"_qs;
    }
    pieces << QString::number(seconds % 60) + u"초"_qs;
    return pieces.join(u' ');
}

int remapOwnerConflictCode(int legacyCode, const QString &text)
{
    // The time window takes precedence: a 4096 whose text names both it and an owner conflict
    // stays 4096.
    if (legacyCode != 4096 || mentionsInvalidTimeWindow(text)) {
        return legacyCode;
    }
    const QString upper = text.toUpper();
    // The two searches are joined before the choice is made. A 4096 with "owner_not_bound" becomes
    // 4077, and one with an empty text becomes 4088.
    return upper.contains(u"OWNER_CONFLICT") || upper.contains(u"OWNER_NOT_BOUND") ? 4077 : 4088;
}

// Expects a code that has already been remapped, since 4096 itself gives false. 4088 is enough
// alone, while 4077 also needs the reboot marker in the text, in either letter case.
bool isOwnerConflictSwitch(int legacyCode, const QString &text)
{
    return legacyCode == 4088 ||
           (legacyCode == 4077 && text.toUpper().contains(u"OWNER_CONFLICT_REBOOT_REQUIRED"));
}

bool mentionsInvalidTimeWindow(const QString &text)
{
    return text.toUpper().contains(u"INVALID_TIME_WINDOW");
}

QString failedEndUnconfirmedText()
{
    return u"접속 실패 뒤 서버의 세션 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 있어 기존 세션 추적을 유지합니다.\n새 접속을 시작하지 말고 종료 확인을 다시 시도해 주세요."_qs;
}

} // namespace kavnir
