#include "app/startup.h"
#include "ui/embeddedbrowser.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KavnirPlugin)

int main(int argc, char *argv[])
{
    kavnir::prepareEmbeddedBrowser();
    QGuiApplication app(argc, argv);
    return kavnir::runLauncher(app, kavnir::parseStartupOptions(app));
}
