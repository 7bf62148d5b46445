/*
 * Offers the fully encoded address to the shell's two openers in turn, the second only when the
 * first declines; a missing shell or an invalid address gives false before either is tried.
 */
#include "account/openurlexternally.h"

#include "account/updatelogging.h"
#include "platform/platformservices.h"

namespace kavnir {

bool openUrlExternally(const QUrl &address)
{
    platform::ShellOpener *shell = platform::services().shellOpener;
    if (!shell || !address.isValid())
        return false;
    const std::string text = address.toString(QUrl::FullyEncoded).toStdString();
    if (shell->openExternally(text) || shell->openWithFileBrowser(text))
        return true;
    qCWarning(lcUpdate) << "could not open an address in the browser";
    return false;
}

} // namespace kavnir
