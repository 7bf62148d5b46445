#pragma once

#include <QColor>

namespace kavnir::palette {

// The colours that derived view state picks between. They match the QML theme; a
// derived colour is decided here so that it can be tested without a scene.
inline const QColor windowBackground{0x05, 0x06, 0x07};
inline const QColor text{0xF4, 0xF6, 0xF7};
inline const QColor textOnAccent{0x08, 0x0A, 0x05};
inline const QColor accent{0xC7, 0xFF, 0x3D};
inline const QColor accentHovered{0xD5, 0xFF, 0x70};
inline const QColor accentPressed{0x8F, 0xB9, 0x21};
inline const QColor amber{0xFF, 0xB8, 0x4D};
inline const QColor errorRed{0xFF, 0x54, 0x54};

// Linear mix of two colours, alpha included; amount 0 gives from, 1 gives to.
QColor mixColor(const QColor &from, const QColor &to, double amount);

} // namespace kavnir::palette
