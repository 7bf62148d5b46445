/*
 * Reads a question line by line, each line trimmed before the mark is looked for, so indented
 * bullets count too.
 */
#include "ui/questionbullets.h"

namespace kavnir {

namespace {
const QChar bulletMark = u'◇';
} // namespace

bool questionHasBullets(const QString &question)
{
    const QStringList lines = question.split(u'\n');
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const QString &line) { return line.trimmed().startsWith(bulletMark); });
}

QStringList splitQuestionBullets(const QString &question)
{
    QStringList items;
    for (const QString &raw : question.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The mark is a single QChar, so mid(1) removes exactly that; "◇ a\nb\n◇ c" becomes "a\nb"
        // and "c".
        if (line.startsWith(bulletMark))
            items.append(line.mid(1).trimmed());
        else if (items.isEmpty())
            items.append(line);
        else
            items.last() += u'\n' + line;
    }
    return items;
}

} // namespace kavnir
