/*
 * Holds the fixed wording of the four exit questions; the two that leave the remote PC running
 * share one summary and one yes label, so they promise the same thing.
 */
#include "ui/exitquestion.h"

namespace kavnir {

namespace {
const QString keepRunningSummary =
    u"≫ 원격지 PC는 계속 가동됩니다. (게임 유지)\n≫ 남은 시간도 계속 소진됩니다."_qs;
const QString keepRunningYes = u"예, 원격은 계속 가동시키고, 프로그램 종료"_qs;
} // namespace

ExitQuestion plainExitQuestion()
{
    // Values fill ExitQuestion by position: title, question, summary, yes label, width. Swapping
    // two strings would still compile.
    return {u"프로그램 종료"_qs, u"프로그램을 정말로 종료할까요?"_qs, QString(), u"예, 종료"_qs,
            230};
}

ExitQuestion parkedExitQuestion()
{
    return {u"프로그램 종료②"_qs,
            u"원격 PC와 과금은 계속 유지됩니다.\n접속기 프로그램만 종료할까요?"_qs,
            keepRunningSummary, keepRunningYes, 390};
}

ExitQuestion fullExitQuestion()
{
    return {u"프로그램 종료①"_qs,
            u"◇ 접속된 세션을 완전히 종료하고\n◇ 지금 프로그램을 종료할까요?"_qs,
            u"≫ 현재 남은 시간은 저장됩니다.\n≫ 원격지 PC가 켜져 있다면 종료됩니다."_qs,
            u"예, 완전히 종료"_qs, 230};
}

ExitQuestion parkExitQuestion()
{
    // The indented fourth line continues the third ◇ point, so it carries no mark of its own.
    return {u"프로그램 종료②"_qs,
            u"◇ 원격지 PC를 계속 켜 둔 채 접속기만 종료합니다.\n"
            u"◇ 프로그램 종료 후 내 PC를 꺼도 괜찮습니다.\n"
            u"◇ 이후 다시 접속하면 사용하던 원격 PC에\n"
            u"   그대로 연결되어 게임을 이어서 할 수 있습니다.\n"
            u"◇ 지금 [원격 PC 계속 가동] 모드로 종료할까요?"_qs,
            keepRunningSummary, keepRunningYes, 390};
}

} // namespace kavnir
