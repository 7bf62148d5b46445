#pragma once

#include <QStringList>

namespace kavnir {

// Makes the bundled fonts answer to the theme's family names, so every Text that asks for
// "KavnirSans" (or an icon that asks for "KavnirSymbols") gets the same glyphs on any
// machine: Hangul and Latin from NanumGothic, the symbols it lacks from the symbol font,
// and only then whatever the system has.
void installThemeFont();

// The font files the program carries, as resource paths.
QStringList shippedFontFiles();

} // namespace kavnir
