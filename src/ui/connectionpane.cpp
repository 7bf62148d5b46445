/*
 * Holds the rules for what the connection screen shows: the pane, the progress state, and the
 * header, footnote and bar value that go with it. The functions keep no state; a caller first
 * derives the state with connectionProgressState and then passes the same one to connectionHeader
 * and connectionFootnote, so that both texts match.
 */
#include "ui/connectionpane.h"

#include <algorithm>

namespace kavnir {

ConnectionPane chooseConnectionPane(const ConnectionPaneInputs &inputs)
{
    // The tests run in order of precedence, so moving one changes which pane wins when several
    // inputs are set.
    if (inputs.serverEndedNotice)
        return ConnectionPane::ServerEnded;
    if (inputs.remoteScreenClosed)
        return ConnectionPane::RemoteScreenClosed;
    if (!inputs.reassignmentText.isEmpty())
        return ConnectionPane::Reassignment;
    return ConnectionPane::Progress;
}

ConnectionProgressState connectionProgressState(int failureCode, bool connected)
{
    // A positive code wins even when connected is true; zero and negative codes mean no failure.
    if (failureCode > 0)
        return ConnectionProgressState::Failure;
    return connected ? ConnectionProgressState::Success : ConnectionProgressState::Progress;
}

ConnectionHeader connectionHeader(ConnectionProgressState state, int limitSeconds)
{
    switch (state) {
    case ConnectionProgressState::Failure:
        return {u"Connection failed"_qs, u"접속을 완료하지 못했습니다."_qs,
                u"아래 오류코드를 상담원에게 알려 주세요."_qs};
    case ConnectionProgressState::Success:
        return {u"Connection active"_qs, u"원격 PC에 연결되었습니다."_qs,
                u"영상 출력이 확인됐으며 이용시간이 정상적으로 차감됩니다."_qs};
    case ConnectionProgressState::Progress:
        break;
    }
    return {u"Secure handshake"_qs, u"원격 PC를 준비하고 있습니다."_qs,
            u"최대 "_qs + QString::number(limitSeconds) +
                u"초 동안 실제 엔진 신호를 확인합니다."_qs};
}

QString connectionFootnote(ConnectionProgressState state, const QString &supportCode)
{
    switch (state) {
    case ConnectionProgressState::Failure:
        return u"오류코드 "_qs + supportCode + u" · 상담 시 이 번호를 알려 주세요."_qs;
    case ConnectionProgressState::Success:
        return u"원격 창을 닫아도 접속 세션은 유지됩니다.\n필요할 때 다시 화면을 열어 볼 수 있습니다."_qs;
    case ConnectionProgressState::Progress:
        break;
    }
    return u"원격 엔진 실행 · 서버 응답 · 첫 영상 프레임을 함께 검사합니다."_qs;
}

std::optional<double> connectionProgressFraction(int elapsedSeconds, int limitSeconds)
{
    // Returning here also keeps a limit of 0 out of the division.
    if (limitSeconds < 1)
        return std::nullopt;
    // With a limit of 30, 15 seconds gives 0.5, and 45 seconds stays at 1.0.
    return std::clamp(double(elapsedSeconds) / double(limitSeconds), 0.0, 1.0);
}

} // namespace kavnir
