/*
 * Checks two helpers that pages share: the colours of a button family, found by name and then
 * derived from whether the button has an action and is hovered, and the grouping of digits in
 * amounts. Colours are pinned exactly where an action exists, and the disabled look is pinned once
 * for several families. Each table slot feeds the test slot it is named after.
 */
#include "ui/amounttext.h"
#include "ui/buttonfamilylook.h"

#include <QTest>

using namespace kavnir;

// The shared button families and the amount text the pages take their look from.
class TestSharedLooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void familiesWithAnAction_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("text");
        // QColor(0, 0, 0, 0) is fully transparent, so this row expects no visible border.
        QTest::newRow("filled") << u"filled"_qs << false << QColor(u"#C7FF3D"_qs)
                                << QColor(0, 0, 0, 0) << QColor(u"#080A05"_qs);
        QTest::newRow("filled hovered") << u"filled"_qs << true << QColor(u"#D5FF70"_qs)
                                        << QColor(0, 0, 0, 0) << QColor(u"#080A05"_qs);
        QTest::newRow("outlined") << u"outlined"_qs << false << QColor(0, 0, 0, 0)
                                  << QColor(u"#3B4248"_qs) << QColor(u"#F4F6F7"_qs);
        QTest::newRow("outlined hovered") << u"outlined"_qs << true << QColor(u"#111416"_qs)
                                          << QColor(u"#C0C6CB"_qs) << QColor(u"#F4F6F7"_qs);
        QTest::newRow("text") << u"text"_qs << false << QColor(0, 0, 0, 0) << QColor(0, 0, 0, 0)
                              << QColor(u"#C0C6CB"_qs);
        // An unknown name is not an error: it falls back to the same colours as the outlined row.
        QTest::newRow("unknown names are outlined")
            << u"shiny"_qs << false << QColor(0, 0, 0, 0) << QColor(u"#3B4248"_qs)
            << QColor(u"#F4F6F7"_qs);
    }

    void familiesWithAnAction()
    {
        QFETCH(QString, family);
        QFETCH(bool, hovered);
        QFETCH(QColor, border);
        QFETCH(QColor, text);
        const ButtonFamilyLook look =
            deriveButtonFamilyLook(buttonFamilyNamed(family), true, hovered);
        // A look carries its idle, hover and pressed fills together, so the test picks the one
        // that belongs to the row's pointer state. Border and text have a single value, already
        // derived for that state.
        QTEST(hovered ? look.hoverFill : look.idleFill, "fill");
        QCOMPARE(look.border, border);
        QCOMPARE(look.text, text);
        QVERIFY(look.pressedFill != look.hoverFill);
    }

    // Without an action every dark family rests alike: a button that cannot act never
    // looks like one that can, whatever its family, and the pointer changes nothing.
    void familiesWithoutAnAction_data()
    {
        QTest::addColumn<QString>("family");
        for (const char *family : {"filled", "outlined", "danger", "warning", "info"})
            QTest::newRow(family) << QString::fromLatin1(family);
    }

    void familiesWithoutAnAction()
    {
        QFETCH(QString, family);
        // Both pointer states must give the same result, and all three fills must be equal, so
        // neither hovering nor pressing shows.
        for (const bool hovered : {false, true}) {
            const ButtonFamilyLook look =
                deriveButtonFamilyLook(buttonFamilyNamed(family), false, hovered);
            QCOMPARE(look.idleFill, QColor(u"#303438"_qs));
            QCOMPARE(look.hoverFill, look.idleFill);
            QCOMPARE(look.pressedFill, look.idleFill);
            QCOMPARE(look.text, QColor(u"#7E878E"_qs));
        }
    }

    void groupedAmounts_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("shown");
        // Groups of three count from the right: 900 gets no comma, 1234567 becomes 1,234,567.
        // Empty input stays empty.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("three digits") << u"900"_qs << u"900"_qs;
        QTest::newRow("four digits") << u"5000"_qs << u"5,000"_qs;
        QTest::newRow("five digits") << u"20000"_qs << u"20,000"_qs;
        QTest::newRow("seven digits") << u"1234567"_qs << u"1,234,567"_qs;
        // Text that already holds a comma, or is no number at all, comes back unchanged, so
        // grouping twice does no harm.
        QTest::newRow("already written") << u"20,000"_qs << u"20,000"_qs;
        QTest::newRow("not a number") << u"무료"_qs << u"무료"_qs;
    }

    void groupedAmounts()
    {
        QFETCH(QString, digits);
        QTEST(groupThousands(digits), "shown");
    }
};

QTEST_GUILESS_MAIN(TestSharedLooks)
#include "tst_sharedlooks.moc"
