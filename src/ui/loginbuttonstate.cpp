/*
 * Picks the login button's state from two inputs: a login in flight wins over the retry countdown,
 * and only with neither is the button enabled.
 */
#include "ui/loginbuttonstate.h"

namespace kavnir {

LoginButtonState deriveLoginButtonState(bool loginInFlight, int retryCountdownSeconds)
{
    LoginButtonState state;
    if (loginInFlight) {
        state.spinner = true;
        state.text = u"로그인 확인중…"_qs;
    } else if (retryCountdownSeconds > 0) {
        state.text = QString::number(retryCountdownSeconds) + u"초 후 다시 시도"_qs;
    } else {
        state.enabled = true;
        state.text = u"로그인하고 시작하기"_qs;
    }
    return state;
}

} // namespace kavnir
