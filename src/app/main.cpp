/*
 * Prepares the embedded browser before the application object exists, then runs the launcher to
 * its exit code.
 */
#include "app/startup.h"
#include "ui/embeddedbrowser.h"

#include <QGuiApplication>

#include "app/staticqmlplugin.h"

int main(int argc, char *argv[])
{
    kavnir::prepareEmbeddedBrowser();
    QGuiApplication app(argc, argv);
    return kavnir::runLauncher(app, kavnir::parseStartupOptions(app));
}
