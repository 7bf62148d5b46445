#pragma once

#include <QUrl>

namespace kavnir {

// What the notice tab's browser does with a navigation. The tab has no address bar and
// sits inside the launcher's own window, so it only ever shows the service's site.
enum class NoticeNavigation
{
    // The browser goes there.
    allow,
    // The browser stays; the address goes to the member's own browser.
    openExternally,
    // The browser stays and nothing else happens.
    refuse,
};

// A navigation of the tab that shows `page` to `target`: in its top frame (else in one of
// the page's sub-frames), started by the member's click on a link or not.
// - The top frame goes only to the page's own scheme, host and port.
// - A clicked https link to any other place opens in the member's browser.
// - A sub-frame may load https pages, pages of the page's own site and an empty frame.
// - Everything else (file, data, javascript, plain http elsewhere, schemes that some
//   program on the computer registered) is refused and never reaches the desktop.
NoticeNavigation decideNoticeNavigation(const QUrl &page, const QUrl &target, bool topFrame,
                                        bool clickedLink);

} // namespace kavnir
