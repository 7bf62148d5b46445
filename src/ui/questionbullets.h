#pragma once

#include <QString>
#include <QStringList>

namespace kavnir {

// A question is drawn as bullets when one of its lines, trimmed, starts with "◇".
bool questionHasBullets(const QString &question);

// The question's bullet items: each "◇" line starts an item, any other line joins the
// item before it after a line break (or starts the first one). Blank lines are dropped.
QStringList splitQuestionBullets(const QString &question);

} // namespace kavnir
