/*
 * Checks launch counting in an INI store, the TLS hardening decision drawn from that count, and
 * the centring of a window on one of several displays. The counting tests give each data row its
 * own path under one temporary folder, so no row reads a count left by another. Display layouts
 * are passed in as plain rectangles, so the placement test needs no real screen.
 */
#include "app/launchcounter.h"
#include "app/tlsgate.h"
#include "controller/windowplacement.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsLaunchesAndGatesTls_data();
    void countsLaunchesAndGatesTls();
    void brokenStoreCountsAsFirstLaunch_data();
    void brokenStoreCountsAsFirstLaunch();
    void hardeningRaisesTheTlsFloor();
    void centresOnTheDisplayUnderThePointer_data();
    void centresOnTheDisplayUnderThePointer();

private:
    // Shared by the counting tests and deleted with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TestStartup::countsLaunchesAndGatesTls_data()
{
    QTest::addColumn<QByteArray>("storeText");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<bool>("hardened");

    QTest::newRow("fresh profile") << QByteArray() << 1 << true;
    QTest::newRow("48 becomes 49") << QByteArray("[General]\nrunCOUNT=48\n") << 49 << true;
    // The boundary pair: a stored 48 gives launch 49, still hardened, while a stored 49 gives
    // launch 50, which is not.
    QTest::newRow("49 becomes 50") << QByteArray("[General]\nrunCOUNT=49\n") << 50 << false;
    QTest::newRow("not an integer") << QByteArray("[General]\nrunCOUNT=abc\n") << 1 << true;
    // Text that does not convert to an integer is not rounded or truncated: 12.5 restarts the
    // count at 1 rather than giving 13.
    QTest::newRow("fraction") << QByteArray("[General]\nrunCOUNT=12.5\n") << 1 << true;
    QTest::newRow("long past") << QByteArray("[General]\nrunCOUNT=700\n") << 701 << false;
}

void TestStartup::countsLaunchesAndGatesTls()
{
    QFETCH(QByteArray, storeText);
    QFETCH(int, expectedCount);
    QFETCH(bool, hardened);

    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ini"_qs);
    // An empty text creates no file, so that row starts from a missing store rather than an empty
    // one.
    if (!storeText.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(storeText);
    }

    {
        // The inner block ends this object's life before the reread, and its destructor writes
        // pending changes to the file.
        QSettings store(path, QSettings::IniFormat);
        const int count = countLaunch(store);
        QCOMPARE(count, expectedCount);
        QCOMPARE(isTlsHardeningLaunch(count), hardened);
    }
    // Written back as an integer that the next launch reads.
    QSettings reread(path, QSettings::IniFormat);
    bool isInteger = false;
    QCOMPARE(reread.value(u"runCOUNT"_qs).toInt(&isInteger), expectedCount);
    QVERIFY(isInteger);
}

void TestStartup::brokenStoreCountsAsFirstLaunch_data()
{
    QTest::addColumn<QString>("path");
    // A folder where the store's file should be cannot be read.
    QVERIFY(QDir(m_dir.path()).mkpath(u"folder.ini"_qs));
    QTest::newRow("unreadable") << m_dir.filePath(u"folder.ini"_qs);
    // A file where the store's folder should be cannot be written.
    QFile blocker(m_dir.filePath(u"blocker"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    QTest::newRow("unwritable") << m_dir.filePath(u"blocker/store.ini"_qs);
}

void TestStartup::brokenStoreCountsAsFirstLaunch()
{
    QFETCH(QString, path);
    QSettings store(path, QSettings::IniFormat);
    // With no usable store the count still has to be 1, which keeps hardening on.
    const int count = countLaunch(store);
    QCOMPARE(count, 1);
    QVERIFY(isTlsHardeningLaunch(count));
}

void TestStartup::hardeningRaisesTheTlsFloor()
{
    // This changes the default configuration of the whole process and is not undone, so tests that
    // run later see it too.
    hardenDefaultTls();
    QCOMPARE(QSslConfiguration::defaultConfiguration().protocol(), QSsl::TlsV1_2OrLater);
}

void TestStartup::centresOnTheDisplayUnderThePointer_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("expected");

    // Centring uses the work area: (1920 - 1080) / 2 = 420 across and (1040 - 700) / 2 = 170 down,
    // plus the display's own left edge of 1920.
    QTest::newRow("pointer on the second display")
        << QPoint(2500, 300) << QRect(QPoint(1920 + 420, 170), QSize(1080, 700));
    QTest::newRow("pointer on the primary display")
        << QPoint(10, 10) << QRect(QPoint(420, 170), QSize(1080, 700));
    // A pointer outside both displays falls back to the first in the list.
    QTest::newRow("pointer on no display")
        << QPoint(-500, -500) << QRect(QPoint(420, 170), QSize(1080, 700));
}

void TestStartup::centresOnTheDisplayUnderThePointer()
{
    QFETCH(QPoint, pointer);
    QFETCH(QRect, expected);
    // Primary first; each work area leaves out a 40 px taskbar at the bottom.
    const QList<DisplayArea> displays{
        {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
        {QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1040)},
    };
    QCOMPARE(centredOnPointerDisplay(QSize(1080, 700), displays, pointer), expected);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
