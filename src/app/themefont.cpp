#include "app/themefont.h"

#include "common/logcategories.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace kavnir {

void installThemeFont()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    QString family;
    const QStringList files{u":/fonts/NanumGothic.ttf"_qs, u":/fonts/NanumGothicBold.ttf"_qs};
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            qCWarning(lcApp) << "could not load" << file;
            continue;
        }
        family = families.constFirst();
    }
    if (!family.isEmpty())
        QFont::insertSubstitution(u"KavnirSans"_qs, family);
}

} // namespace kavnir
