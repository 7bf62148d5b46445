#pragma once

#include <QString>

#include <compare>
#include <optional>

namespace kavnir {

// A version text's numbers, compared field by field in declaration order.
struct VersionNumber
{
    int year = 0;
    int month = 0;
    int day = 0;
    // a = 1 … z = 26; none = 0.
    int letter = 0;

    auto operator<=>(const VersionNumber &) const = default;
};

// "v" + YYMMDD + at most one letter, in any case, with "." ignored.
std::optional<VersionNumber> parseVersionText(const QString &text);

// True only when both texts parse and `published` is the greater.
bool isNewerVersion(const QString &published, const QString &builtIn);

// Against the version this launcher was built as.
bool isNewerVersion(const QString &published);

} // namespace kavnir
