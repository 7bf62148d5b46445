/*
 * Replaces a field's text and drops both ranges, whose positions counted in the old text.
 */
#include "controller/textfieldstate.h"

namespace kavnir {

void setFieldText(TextFieldState &field, const QString &text)
{
    field.text = text;
    field.selection.reset();
    field.composing.reset();
}

} // namespace kavnir
