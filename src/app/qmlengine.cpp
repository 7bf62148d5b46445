#include "app/qmlengine.h"

#include "app/themefont.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace kavnir {

void prepareQmlEngine(QQmlEngine &engine)
{
    installThemeFont();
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
