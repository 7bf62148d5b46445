/*
 * Checks that deleteLegacyEngineExecutables removes three retired programs from a folder and
 * leaves the others there. Each row lays out files in a fresh temporary folder, runs the deletion
 * once and compares what is left by name, so no row sees another's files.
 */
#include "engine/legacyengineexecutables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLegacyEngineExecutables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void removesTheRetiredFilesOnly_data();
    void removesTheRetiredFilesOnly();
};

void TestLegacyEngineExecutables::removesTheRetiredFilesOnly_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QStringList>("left");
    const QStringList all{u"lyra71q4z8.exe"_qs, u"brisk.exe"_qs, u"varnok.exe"_qs};
    const QStringList current{u"VaskelV4.exe"_qs, u"kavnir_launcher.exe"_qs};
    QTest::newRow("none of them") << current << QString() << current;
    QTest::newRow("all three") << all + current << QString() << current;
    // Missing files do not end the run: the last one goes although the two before it are absent.
    QTest::newRow("only the last") << QStringList{u"varnok.exe"_qs} << QString() << QStringList();
    // A folder in a retired file's place cannot be removed as a file; the ones after it
    // are left for the next start.
    QTest::newRow("the second cannot be removed")
        << all << u"brisk.exe"_qs << QStringList{u"brisk.exe"_qs, u"varnok.exe"_qs};
    // The deletion stops at its first failure, so here nothing is removed.
    QTest::newRow("the first cannot be removed") << all << u"lyra71q4z8.exe"_qs << all;
}

void TestLegacyEngineExecutables::removesTheRetiredFilesOnly()
{
    QFETCH(QStringList, files);
    QFETCH(QString, blocked);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : files) {
        if (name == blocked) {
            // The folder gets a child, so it is not empty and a plain removal of the folder would
            // fail as well.
            QVERIFY(QDir(dir.path()).mkpath(name + u"/inside"_qs));
            continue;
        }
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    kavnir::deleteLegacyEngineExecutables(dir.path());
    QStringList remaining = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Both lists are sorted because the listing order need not match the row's.
    remaining.sort();
    left.sort();
    QCOMPARE(remaining, left);
}

QTEST_GUILESS_MAIN(TestLegacyEngineExecutables)
#include "tst_legacyengineexecutables.moc"
