#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace kavnir {

// What a text field of the login form holds: its text and the ranges an edit marks.
struct TextFieldState
{
    QString text;
    std::optional<std::pair<int, int>> selection;
    std::optional<std::pair<int, int>> composing;
};

// Puts a text into a field with no selection and no composing range.
void setFieldText(TextFieldState &field, const QString &text);

} // namespace kavnir
