#include "ui/embeddedbrowser.h"

#include <QByteArray>
#include <QList>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace kavnir {

namespace {

bool prepared = false;

// The browser reads its extra arguments from the environment at its first start; the
// notice pages need no GPU compositing, which also keeps them off drivers that crash it.
void addBrowserArgument(const QByteArray &argument)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(argument))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + argument);
}

} // namespace

void prepareEmbeddedBrowser()
{
    if (prepared)
        return;
    addBrowserArgument(QByteArrayLiteral("--disable-gpu-compositing"));
    QtWebEngineQuick::initialize();
    prepared = true;
}

bool isEmbeddedBrowserPrepared()
{
    return prepared;
}

} // namespace kavnir
