#include "app/themefont.h"
#include "system/stafflevel.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

using namespace kavnir;

namespace {

// A double-quoted literal on one line, with its escapes.
const QRegularExpression stringLiteral(uR"re("((?:[^"\\\n]|\\.)*)")re"_qs);
// A character literal, which could hold a double quote.
const QRegularExpression charLiteral(uR"re('(?:[^'\\\n]|\\.)')re"_qs);
const QRegularExpression lineComment(uR"re(^\s*//.*$)re"_qs, QRegularExpression::MultilineOption);

// The characters a literal stands for: its escapes decoded (\n, \", \\, \uXXXX).
QString decodeLiteral(const QString &body)
{
    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c != u'\\' || i + 1 >= body.size()) {
            text.append(c);
            continue;
        }
        const QChar next = body.at(++i);
        if (next == u'u' && i + 4 < body.size()) {
            bool ok = false;
            const char16_t code = char16_t(body.mid(i + 1, 4).toUShort(&ok, 16));
            if (ok) {
                text.append(QChar(code));
                i += 4;
                continue;
            }
        }
        text.append(next == u'n' ? u'\n' : next == u't' ? u'\t' : next);
    }
    return text;
}

// Every character of every string literal of the program's own sources: the QML of every
// screen, and the C++ that builds view texts, tables, toasts and ledger lines. Only the
// platform layer, which shows nothing, is left out.
QString literalCharacters()
{
    QString all;
    const QString root = QString::fromUtf8(KAVNIR_SOURCE_DIR) + u"/src"_qs;
    QDirIterator files(root, {u"*.qml"_qs, u"*.cpp"_qs, u"*.h"_qs}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(u"/src/platform/"_qs))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString source = QString::fromUtf8(file.readAll());
        source.remove(lineComment);
        source.remove(charLiteral);
        for (const QRegularExpressionMatch &match : stringLiteral.globalMatch(source))
            all += decodeLiteral(match.captured(1));
    }
    // Texts the program decodes at run time.
    all += staffTabLabel();
    return all;
}

QList<char32_t> distinctShownCharacters(const QString &text)
{
    QSet<char32_t> seen;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x20 && c != 0x7F)
            seen.insert(c);
    }
    QList<char32_t> characters(seen.cbegin(), seen.cend());
    std::sort(characters.begin(), characters.end());
    return characters;
}

const QList<char32_t> &shownCharacters()
{
    static const QList<char32_t> characters = distinctShownCharacters(literalCharacters());
    return characters;
}

QString describe(char32_t c)
{
    return QString::fromUcs4(&c, 1) + u" U+"_qs +
           QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

QStringList shippedFamilies()
{
    QStringList families;
    for (const QString &file : shippedFontFiles()) {
        const QResource resource(file);
        const QRawFont font(
            QByteArray(reinterpret_cast<const char *>(resource.data()), resource.size()), 16);
        if (font.isValid())
            families.append(font.familyName());
    }
    families.removeDuplicates();
    return families;
}

} // namespace

// Every character the screens draw from their own texts must come from a font the
// program carries, so that Windows and Linux show the same glyph and no character turns
// into an empty box or a stranger's symbol.
class TestFontCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installThemeFont(); }

    // The collector must see the screens' texts, or the checks below would pass on
    // nothing.
    void theCollectorReadsTheScreensTexts()
    {
        const QList<char32_t> &characters = shownCharacters();
        QVERIFY2(characters.size() > 500, qPrintable(QString::number(characters.size())));
        for (const char32_t expected : {U'⏰', U'✓', U'⏻', U'↻', U'◆', U'접', U'\u2193'})
            QVERIFY2(characters.contains(expected), qPrintable(describe(expected)));
    }

    void theShippedFontsHoldEveryCharacter()
    {
        QList<QRawFont> fonts;
        for (const QString &file : shippedFontFiles()) {
            const QResource resource(file);
            QVERIFY2(resource.isValid(), qPrintable(file));
            QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
            fonts.append(QRawFont(
                QByteArray(reinterpret_cast<const char *>(resource.data()), resource.size()), 16));
            QVERIFY2(fonts.constLast().isValid(), qPrintable(file));
        }
        QStringList missing;
        for (const char32_t c : shownCharacters()) {
            const bool held = std::any_of(fonts.cbegin(), fonts.cend(), [c](const QRawFont &font) {
                return font.supportsCharacter(c);
            });
            if (!held)
                missing.append(describe(c));
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_qs)));
    }

    // What a Text of each family the screens ask for actually draws: every glyph from a
    // shipped font, none from whatever the system would fall back to.
    void everyCharacterIsDrawnFromAShippedFont_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::newRow("text") << u"KavnirSans"_qs << int(QFont::Normal);
        QTest::newRow("bold text") << u"KavnirSans"_qs << int(QFont::Black);
        QTest::newRow("icons") << u"KavnirSymbols"_qs << int(QFont::Normal);
        QTest::newRow("session log") << u"Gulim"_qs << int(QFont::Normal);
    }

    void everyCharacterIsDrawnFromAShippedFont()
    {
        QFETCH(QString, family);
        QFETCH(int, weight);
        const QStringList shipped = shippedFamilies();
        QCOMPARE(shipped.size(), 2);
        QFont font(family);
        font.setPixelSize(15);
        font.setWeight(QFont::Weight(weight));
        QStringList strays;
        for (const char32_t c : shownCharacters()) {
            if (c == U' ' || c == 0xA0)
                continue;
            QTextLayout layout(QString::fromUcs4(&c, 1), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            const bool fromShipped =
                !runs.isEmpty() &&
                std::all_of(runs.cbegin(), runs.cend(), [&](const QGlyphRun &run) {
                    // The font engine may report a family in lower case.
                    return shipped.contains(run.rawFont().familyName(), Qt::CaseInsensitive) &&
                           !run.glyphIndexes().contains(0);
                });
            if (!fromShipped) {
                strays.append(
                    describe(c) + u" from "_qs +
                    (runs.isEmpty() ? u"nothing"_qs : runs.constFirst().rawFont().familyName()));
            }
        }
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(u", "_qs)));
    }
};

QTEST_MAIN(TestFontCoverage)
#include "tst_fontcoverage.moc"
