#include <QOpenGLContext>
#include <QQmlEngineExtensionPlugin>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

void qml_register_types_Kavnir_Browser();

namespace kavnir {

// The plugin of the browser's module. Loaded with the first browser view, it also makes
// the OpenGL context that the browser needs shared, where the window did not make one
// before it existed (a window drawn in software has no context of its own to share).
class KavnirBrowserPlugin : public QQmlEngineExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlEngineExtensionInterface_iid)

public:
    explicit KavnirBrowserPlugin(QObject *parent = nullptr)
        : QQmlEngineExtensionPlugin(parent)
    {
        // Keeps the type registration from being dropped by the linker.
        volatile auto registration = &qml_register_types_Kavnir_Browser;
        Q_UNUSED(registration);
    }

    void initializeEngine(QQmlEngine *, const char *) override
    {
        if (!QOpenGLContext::globalShareContext())
            QtWebEngineQuick::initialize();
    }
};

} // namespace kavnir

#include "kavnirbrowserplugin.moc"
