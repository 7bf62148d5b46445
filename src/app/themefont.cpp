#include "app/themefont.h"

#include "common/logcategories.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace kavnir {

namespace {

// The font files lie uncompressed in the program's own mapped image: handing Qt those
// bytes rather than a copy keeps 9 MB off the heap, and only the pages of the glyphs
// actually drawn are ever read in.
QByteArray fontBytes(const QString &file)
{
    const QResource resource(file);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                       resource.size());
    QFile copy(file);
    return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
}

} // namespace

void installThemeFont()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    QString family;
    const QStringList files{u":/fonts/NanumGothic.ttf"_qs, u":/fonts/NanumGothicBold.ttf"_qs};
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFontFromData(fontBytes(file));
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
