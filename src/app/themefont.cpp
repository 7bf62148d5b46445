#include "app/themefont.h"

#include "common/logcategories.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

// Registers the bundled fonts; outside any namespace, as the resource's own function is.
static void registerBundledFonts()
{
    Q_INIT_RESOURCE(kavnir_fonts);
}

namespace kavnir {

namespace {

const QString sansFamily = u"KavnirSans"_qs;
const QString iconFamily = u"KavnirSymbols"_qs;
// The session log's face where Windows has it; elsewhere the bundled fonts stand in.
const QString logFamily = u"Gulim"_qs;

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

// The family the file registers under, or nothing when it cannot be loaded.
QString addFont(const QString &file)
{
    const int id = QFontDatabase::addApplicationFontFromData(fontBytes(file));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        qCWarning(lcApp) << "could not load" << file;
        return {};
    }
    return families.constFirst();
}

} // namespace

QStringList shippedFontFiles()
{
    return {u":/fonts/NanumGothic.ttf"_qs, u":/fonts/NanumGothicBold.ttf"_qs,
            u":/fonts/KavnirSymbols.ttf"_qs};
}

void installThemeFont()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    registerBundledFonts();
    const QStringList files = shippedFontFiles();
    QString sans;
    for (const QString &file : files.mid(0, 2)) {
        if (const QString family = addFont(file); !family.isEmpty())
            sans = family;
    }
    const QString symbols = addFont(files.at(2));
    // Qt tries a family's substitutes in order for every character the family lacks, so
    // the order of these lists is the order of the fallback.
    QStringList text;
    if (!sans.isEmpty())
        text.append(sans);
    if (!symbols.isEmpty())
        text.append(symbols);
    QFont::insertSubstitutions(sansFamily, text);
    QFont::insertSubstitutions(logFamily, text);
    if (!sans.isEmpty())
        QFont::insertSubstitution(iconFamily, sans);
}

} // namespace kavnir
