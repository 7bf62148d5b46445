#include "ui/embeddedbrowser.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>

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

// Read the way Qt reads it when it picks the window's renderer.
bool windowDrawsInSoftware()
{
    QString backend = QQuickWindow::sceneGraphBackend();
    if (backend.isEmpty())
        backend = qEnvironmentVariable("QMLSCENE_DEVICE");
    if (backend.isEmpty())
        backend = qEnvironmentVariable("QT_QUICK_BACKEND");
    return backend == u"software";
}

} // namespace

void prepareEmbeddedBrowser()
{
    if (prepared)
        return;
    addBrowserArgument(QByteArrayLiteral("--disable-gpu-compositing"));
    // The window draws through OpenGL, the one graphics API the browser's view can be
    // drawn with. The browser itself is neither loaded nor linked here: its library and
    // its OpenGL context cost the start more than the rest of the window. A window that
    // draws through OpenGL must still share its context with the browser's, which only
    // works when the shared one exists first; a window drawn in software has none, and
    // the browser's module makes it when first loaded.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    if (!windowDrawsInSoftware())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    prepared = true;
}

bool isEmbeddedBrowserPrepared()
{
    return prepared;
}

} // namespace kavnir
