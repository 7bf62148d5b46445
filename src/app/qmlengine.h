#pragma once

#include <QUrl>

class QQmlEngine;

namespace kavnir {

// The one place that knows where the QML module lives, shared by main and the UI tests.
void prepareQmlEngine(QQmlEngine &engine);
QUrl mainWindowUrl();

} // namespace kavnir
