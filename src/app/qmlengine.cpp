#include "app/qmlengine.h"

#include "app/themefont.h"

#include <QQmlEngine>

namespace kavnir {

void prepareQmlEngine(QQmlEngine &engine)
{
    installThemeFont();
    engine.addImportPath(u"qrc:/qt/qml"_qs);
}

QUrl mainWindowUrl()
{
    return QUrl(u"qrc:/qt/qml/Kavnir/app/Main.qml"_qs);
}

} // namespace kavnir
