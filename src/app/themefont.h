#pragma once

namespace kavnir {

// Makes the bundled Korean font answer to the theme's family name, so every Text
// that asks for "KavnirSans" gets Hangul glyphs on any machine.
void installThemeFont();

} // namespace kavnir
