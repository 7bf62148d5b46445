#include "app/qmlengine.h"

#include "app/themefont.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickStyle>

namespace kavnir {

void prepareQmlEngine(QQmlEngine &engine)
{
    installThemeFont();
    // Every control is drawn by the theme over the plain style, so that Windows and
    // Linux show the same controls rather than each platform's own. The style is the
    // process's, chosen once before the first engine loads a control.
    static const bool styled = [] {
        QQuickStyle::setStyle(u"Basic"_qs);
        return true;
    }();
    Q_UNUSED(styled);
    engine.addImportPath(u"qrc:/qt/qml"_qs);
    // Modules that are loaded only when first used, such as the embedded browser's, lie
    // beside the program rather than inside it.
    engine.addImportPath(QCoreApplication::applicationDirPath() + u"/qml"_qs);
}

QUrl mainWindowUrl()
{
    return QUrl(u"qrc:/qt/qml/Kavnir/app/Main.qml"_qs);
}

} // namespace kavnir
