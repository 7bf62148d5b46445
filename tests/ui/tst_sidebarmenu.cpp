/*
 * Checks which tabs the sidebar lists, in what order, and which entry carries a divider. Each data
 * row gives the staff flag and the tab ids expected from top to bottom; the test reduces the
 * returned items to such a list and compares the two.
 */
#include "ui/sidebarmenu.h"

#include <QTest>

using namespace kavnir;

class TestSidebarMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesInDisplayOrder_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QList<int>>("tabs");
        // Tab 4 is shown before tab 3, so a position in the list must not be taken for a tab id.
        QTest::newRow("member") << false << QList<int>{0, 1, 2, 4, 3};
        QTest::newRow("staff") << true << QList<int>{0, 1, 2, 4, 3, 5};
    }

    void entriesInDisplayOrder()
    {
        QFETCH(bool, staff);
        QFETCH(QList<int>, tabs);
        const QList<SidebarMenuItem> items = sidebarMenuItems(staff, u"직원 콘솔"_qs);
        QList<int> shown;
        for (const SidebarMenuItem &item : items)
            shown.append(item.tab);
        // A failed compare leaves the function, so the fixed positions read below are known to
        // exist.
        QCOMPARE(shown, tabs);
        QCOMPARE(items.at(3).label, u"세션 LOG"_qs);
        QCOMPARE(items.at(4).label, u"고객지원"_qs);
        for (qsizetype i = 0; i < 5; ++i)
            QVERIFY(!items.at(i).dividerBefore);
        if (staff) {
            QCOMPARE(items.constLast().label, u"직원 콘솔"_qs);
            QVERIFY(items.constLast().dividerBefore);
        }
    }
};

QTEST_GUILESS_MAIN(TestSidebarMenu)
#include "tst_sidebarmenu.moc"
