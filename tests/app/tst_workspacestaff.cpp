/*
 * Runs the main window as a staff user: with the staff level raised, the sidebar must end in a
 * sixth entry, and clicking that entry must select its tab and show its page. initTestCase raises
 * the level first, before any window is built.
 */
#include "qmltestsupport.h"
#include "staffmachine.h"
#include "system/stafflevel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::test;

// The staff level holds for the whole run, so the staff view of the workspace has a
// process of its own.
class TestWorkspaceStaff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        probeStaffLevelOnStaffMachine();
        // A failed check inside the helper leaves only the helper, so the failure has to be asked
        // for here.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(staffFlag());
    }

    void staffSeeTheSixthEntryAfterADivider()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QList<QQuickItem *> entries = sidebarEntries(main.window());
        QStringList labels;
        for (QQuickItem *entry : entries)
            labels.append(entry->property("label").toString());
        QCOMPARE(labels, (QStringList{u"원격 접속"_qs, u"공지사항"_qs, u"주요 기능"_qs,
                                      u"세션 LOG"_qs, u"고객지원"_qs, staffTabLabel()}));

        QQuickItem *staffEntry = entries.constLast();
        const QPointF centre =
            staffEntry->mapToScene({staffEntry->width() / 2, staffEntry->height() / 2});
        QTest::mouseClick(main.window(), Qt::LeftButton, {}, centre.toPoint());
        QObject *controller = main.findByViewKey(u"launcher-controller"_qs);
        // Tabs count from zero, so the sixth entry is 5. The value is polled, which allows the
        // change to arrive after the click.
        QTRY_COMPARE(controller->property("tabIndex").toInt(), 5);
        auto *console = qobject_cast<QQuickItem *>(main.findByViewKey(u"admin-test-console"_qs));
        QVERIFY(console && console->isVisible());
    }
};

QTEST_MAIN(TestWorkspaceStaff)
#include "tst_workspacestaff.moc"
