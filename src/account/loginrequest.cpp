/*
 * Builds the login form and posts it, passing the transport's result on uninterpreted.
 */
#include "account/loginrequest.h"

#include "buildsettings.h"
#include "common/timings.h"

namespace kavnir {

FormFields buildLoginForm(const QString &memberId, const QString &password)
{
    return {{u"dk"_qs, u"kavnir"_qs},
            {u"userid"_qs, memberId},
            {u"userpw"_qs, password},
            {u"client_version"_qs, QString::fromLatin1(build::versionText)},
            {u"game_mode_schema"_qs, u"2"_qs}};
}

// The texts are taken by value: the coroutine frame then owns its copies, and the caller's strings
// may go away while the request is waiting.
QCoro::Task<ServiceFormResult> sendLoginRequest(QString memberId, QString password)
{
    co_return co_await postServiceForm(u"api_login_try.php"_qs, buildLoginForm(memberId, password),
                                       timings().loginRequestTimeout,
                                       u"로그인 API 응답 시간 초과"_qs);
}

} // namespace kavnir
