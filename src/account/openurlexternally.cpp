#include "account/openurlexternally.h"

#include "account/updatelogging.h"
#include "platform/platformservices.h"

namespace kavnir {

void openUrlExternally(const QUrl &address)
{
    platform::ShellOpener *shell = platform::services().shellOpener;
    if (!shell || !address.isValid())
        return;
    const std::string text = address.toString(QUrl::FullyEncoded).toStdString();
    if (shell->openExternally(text))
        return;
    if (!shell->openWithFileBrowser(text))
        qCWarning(lcUpdate) << "could not open an address in the browser";
}

} // namespace kavnir
