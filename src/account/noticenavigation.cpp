/*
 * Sorts one navigation of the notice tab from the two addresses and the two flags alone, keeping
 * no state. The same-site test comes first and holds for top frame and sub-frames alike; what
 * fails it is judged by frame and click, and anything left over is refused.
 */
#include "account/noticenavigation.h"

namespace kavnir {

namespace {

int portOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // With the scheme's default filled in, https without a port and https with `:443` both give
    // 443 and compare as one site.
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

bool sameSite(const QUrl &page, const QUrl &target)
{
    return target.isValid() && !target.host().isEmpty() && target.userInfo().isEmpty() &&
           target.scheme().compare(page.scheme(), Qt::CaseInsensitive) == 0 &&
           target.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
           portOf(target) == portOf(page);
}

// An address fit for the member's browser: https to a named host, without user
// information that could dress one site up as another.
bool isWebLink(const QUrl &target)
{
    return target.isValid() && target.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
           !target.host().isEmpty() && target.userInfo().isEmpty();
}

bool isEmptyFrame(const QUrl &target)
{
    // Such an address has no host, so the two web tests would turn it away.
    return target.scheme().compare(u"about", Qt::CaseInsensitive) == 0 &&
           (target.path() == u"blank" || target.path() == u"srcdoc");
}

} // namespace

NoticeNavigation decideNoticeNavigation(const QUrl &page, const QUrl &target, bool topFrame,
                                        bool clickedLink)
{
    if (sameSite(page, target))
        return NoticeNavigation::allow;
    if (!topFrame)
        return isWebLink(target) || isEmptyFrame(target) ? NoticeNavigation::allow
                                                         : NoticeNavigation::refuse;
    if (clickedLink && isWebLink(target))
        return NoticeNavigation::openExternally;
    return NoticeNavigation::refuse;
}

} // namespace kavnir
