#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kavnir::platform {
struct Services;
}

namespace kavnir {

enum class HomepageBrowser
{
    chrome,
    edge,
};

// Where the browser may be installed, in the order tried; `localAppData` empty when the
// variable is not set.
QStringList homepageBrowserCandidates(HomepageBrowser browser, const QString &localAppData);

// How the homepage was handed on, for the record and the tests.
enum class HomepageOpening
{
    browserStarted,
    shellStarted,
    urlLauncher,
    failed,
};

// The first installed candidate with the address as its only argument; else the command
// shell's "start" with the browser's name; else the system's URL launcher.
HomepageOpening openHomepageInBrowser(HomepageBrowser browser, const QUrl &homepage,
                                      const platform::Services &services,
                                      const QString &localAppData);

} // namespace kavnir
