#pragma once

#include <QtQml/qqmlextensionplugin.h>

// A static core carries its QML types in a plugin linked into the program, and the engine
// finds it only when the program imports it by name. A shared core registers its types
// as soon as it is loaded.
#ifdef KAVNIR_STATIC_QML_PLUGIN
Q_IMPORT_QML_PLUGIN(KavnirPlugin)
#endif
