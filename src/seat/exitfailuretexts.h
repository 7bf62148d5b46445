#pragma once

#include <QString>

namespace kavnir {

// What an exit tells the member when the service did not confirm the end: the seat
// may still run and bill.
inline QString unconfirmedExitMessage()
{
    return u"서버에서 접속 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 있습니다.\n"
           u"잠시 후 다시 종료를 시도해 주세요."_qs;
}

// What an exit tells the member when the end was confirmed but this computer's parked
// ticket could not be removed, so new seats stay blocked.
inline QString parkedCleanUpFailedMessage()
{
    return u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 못했습니다.\n"
           u"새 접속을 시작하지 않았으니 잠시 후 다시 시도해 주세요."_qs;
}

} // namespace kavnir
