#include "../platform/fakeplatform.h"
#include "platform/platformservices.h"
#include "qmltestsupport.h"
#include "system/stafflevel.h"

#include <QDir>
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

private:
    static void collect(QQuickItem *item, QList<QQuickItem *> &entries)
    {
        if (QByteArray(item->metaObject()->className()).startsWith("SidebarMenuEntry") &&
            item->isVisible())
            entries.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, entries);
    }

    static QList<QQuickItem *> sidebarEntries(QQuickWindow *window)
    {
        QList<QQuickItem *> entries;
        collect(window->contentItem(), entries);
        std::sort(entries.begin(), entries.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return entries;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const StaffMarkers markers = builtInStaffMarkers();
        FakeFileSystem fileSystem;
        fileSystem.folders = {
            markers.baseFolder.toStdString(),
            QString(markers.baseFolder + QDir::separator() + markers.firstFolderName)
                .toStdString()};
        platform::Services services = platform::services();
        services.fileSystem = &fileSystem;
        platform::ScopedServicesOverride override(services);
        QCOMPARE(probeStaffLevel(), 9999);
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
        QTRY_COMPARE(controller->property("tabIndex").toInt(), 5);
        auto *console = qobject_cast<QQuickItem *>(main.findByViewKey(u"admin-test-console"_qs));
        QVERIFY(console && console->isVisible());
    }
};

QTEST_MAIN(TestWorkspaceStaff)
#include "tst_workspacestaff.moc"
