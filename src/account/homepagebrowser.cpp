/*
 * Opens the homepage in the wanted browser, trying three ways until one reports success: an
 * installed browser at a known path, the command shell looking the browser up by name, and the
 * system's opener for addresses. The result names the way that worked. A way whose service is null
 * is skipped.
 */
#include "account/homepagebrowser.h"

#include "platform/platformservices.h"

namespace kavnir {

namespace {

// The command shell reads these itself; an address holding one never reaches it.
bool isShellSafe(const QString &address)
{
    static const QString shellCharacters = u"&|<>^%\"()!"_qs;
    for (QChar c : address) {
        // Values below 0x20 are control characters, line breaks among them. An address with
        // "?a=1&b=2" or "%20" is refused here and left to the opener.
        if (shellCharacters.contains(c) || c.unicode() < 0x20)
            return false;
    }
    return true;
}

bool startFirstInstalled(const QStringList &candidates, const std::string &address,
                         const platform::Services &services)
{
    for (const QString &candidate : candidates) {
        const std::string path = candidate.toStdString();
        // A file that exists but fails to start passes the turn to the next candidate, so the
        // list's order is the order of preference.
        if (services.fileSystem->fileExists(path) &&
            services.processControl->start(path, {address}))
            return true;
    }
    return false;
}

// The shell is taken from the system's own folder, never from the search path.
bool startThroughShell(HomepageBrowser browser, const QString &address,
                       const platform::Services &services)
{
    const std::optional<std::string> system = services.fileSystem->systemDirectory();
    if (!system || !isShellSafe(address))
        return false;
    const std::string name = browser == HomepageBrowser::chrome ? "chrome" : "msedge";
    // Success means that cmd.exe started, hence shellStarted and not browserStarted as the result.
    return services.processControl->start(*system + "\\cmd.exe",
                                          {"/c", "start", name, address.toStdString()});
}

} // namespace

QStringList homepageBrowserCandidates(HomepageBrowser browser, const QString &localAppData)
{
    if (browser == HomepageBrowser::edge) {
        return {u"C:/Program Files (x86)/Microsoft/Edge/Application/msedge.exe"_qs,
                u"C:/Program Files/Microsoft/Edge/Application/msedge.exe"_qs};
    }
    QStringList candidates{u"C:/Program Files/Google/Chrome/Application/chrome.exe"_qs,
                           u"C:/Program Files (x86)/Google/Chrome/Application/chrome.exe"_qs};
    // Chrome can also be installed for one user, below this folder. Without the folder the path
    // would begin at the root, so it is left out.
    if (!localAppData.isEmpty())
        candidates.append(localAppData + u"/Google/Chrome/Application/chrome.exe"_qs);
    return candidates;
}

HomepageOpening openHomepageInBrowser(HomepageBrowser browser, const QUrl &homepage,
                                      const platform::Services &services,
                                      const QString &localAppData)
{
    const QString address = homepage.toString(QUrl::FullyEncoded);
    if (services.fileSystem && services.processControl) {
        if (startFirstInstalled(homepageBrowserCandidates(browser, localAppData),
                                address.toStdString(), services))
            return HomepageOpening::browserStarted;
        if (startThroughShell(browser, address, services))
            return HomepageOpening::shellStarted;
    }
    // Needs neither of the two services above, so it also covers the case where one of them is
    // null.
    if (services.shellOpener && homepage.isValid() &&
        services.shellOpener->openExternally(address.toStdString()))
        return HomepageOpening::urlLauncher;
    return HomepageOpening::failed;
}

} // namespace kavnir
