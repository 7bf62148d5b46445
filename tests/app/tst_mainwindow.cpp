#include "qmltestsupport.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOneFixedBorderlessWindow();
};

void TestMainWindow::opensOneFixedBorderlessWindow()
{
    kavnir::test::LoadedMainWindow loaded;
    QQuickWindow *window = loaded.window();
    QVERIFY(window);
    QCOMPARE(loaded.engine().rootObjects().size(), 1);
    QCOMPARE(window->size(), QSize(1080, 700));
    QCOMPARE(window->minimumSize(), QSize(1080, 700));
    QCOMPARE(window->maximumSize(), QSize(1080, 700));
    QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->color(), QColor(u"#050607"_qs));
    QCOMPARE(window->title(), u"KAVNIR Premium Launcher"_qs);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
