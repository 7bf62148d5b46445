/*
 * Checks how marker folders on disk become a staff level and a flag, how the scrambled marker
 * texts are read back, and how a test mode folder on the desktop is found. Qt Test runs a function
 * once per row of the table filled by its _data partner. The level tests build their folders in a
 * fresh temporary directory, while the built-in markers are looked up on the real machine. The
 * desktop test puts a fake file system in place for its duration.
 */
#include "buildsettings.h"
#include "fakeplatform.h"
#include "system/stafflevel.h"
#include "taskwait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The scrambling the build applies to the marker texts, written out independently.
std::vector<std::uint8_t> scramble(const QString &text, std::uint8_t seed)
{
    std::vector<std::uint8_t> stored;
    unsigned key = seed;
    for (const char byte : text.toUtf8()) {
        // The key advances before it is used, so the seed itself is never XORed with a byte.
        // Reducing modulo 256 keeps the key within one byte: with the constants 141 and 77, the
        // key after 77 is (77 * 141 + 77) % 256 = 182.
        key = (key * kavnir::build::staffKeystreamMultiplier +
               kavnir::build::staffKeystreamIncrement) %
              256;
        stored.push_back(std::uint8_t(std::uint8_t(byte) ^ key));
    }
    return stored;
}

void makeFolder(const QString &path)
{
    // mkpath also creates missing parents and succeeds when the folder is already there. A failed
    // QVERIFY returns from this helper alone, so the calling test carries on.
    QVERIFY(QDir().mkpath(path));
}

void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestStaffLevel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levels_data();
    void levels();
    void unscrambleRoundTrips_data();
    void unscrambleRoundTrips();
    void keystreamStepsBeforeTheFirstByte();
    void builtInMarkersAreReadable();
    void probeSetsTheLevelAndFlag();
    void markerPath_data();
    void markerPath();
    void desktopMarker_data();
    void desktopMarker();
};

void TestStaffLevel::levels_data()
{
    // The second folder outranks the first and does not need it: base/second alone gives 999999. A
    // plain file bearing a marker's name counts as absent. The flag follows from the level: 999 is
    // not above 9000, 9999 is.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("flag");
    QTest::newRow("no base folder") << QStringList{} << QStringList{} << 0 << false;
    QTest::newRow("base only") << QStringList{u"base"_qs} << QStringList{} << 999 << false;
    QTest::newRow("base and first")
        << QStringList{u"base/first"_qs} << QStringList{} << 9999 << true;
    QTest::newRow("base and second, without first")
        << QStringList{u"base/second"_qs} << QStringList{} << 999999 << true;
    QTest::newRow("base and both")
        << QStringList{u"base/first"_qs, u"base/second"_qs} << QStringList{} << 999999 << true;
    QTest::newRow("base is a file") << QStringList{} << QStringList{u"base"_qs} << 0 << false;
    QTest::newRow("first is a file")
        << QStringList{u"base"_qs} << QStringList{u"base/first"_qs} << 999 << false;
    QTest::newRow("second is a file")
        << QStringList{u"base/first"_qs} << QStringList{u"base/second"_qs} << 9999 << true;
    QTest::newRow("folders elsewhere")
        << QStringList{u"other/first"_qs, u"other/second"_qs} << QStringList{} << 0 << false;
}

void TestStaffLevel::levels()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(int, level);
    QFETCH(bool, flag);
    // A new directory per row, removed by the destructor, so folders from one row cannot raise the
    // level of the next.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &folder : folders)
        makeFolder(root.filePath(folder));
    for (const QString &file : files) {
        // QFile does not create folders, so the parent comes first. For base/second that is base;
        // for base itself it is the temporary root, which already exists.
        makeFolder(QFileInfo(root.filePath(file)).path());
        makeFile(root.filePath(file));
    }
    const kavnir::StaffMarkers markers{root.filePath(u"base"_qs), u"first"_qs, u"second"_qs};
    QCOMPARE(kavnir::staffLevelFor(markers), level);
    QCOMPARE(kavnir::staffLevelFor(markers) > 9000, flag);
}

void TestStaffLevel::unscrambleRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seed");
    QTest::newRow("windows path") << u"C:\\ProgramData\\Marker"_qs << 0;
    QTest::newRow("korean label") << u"관리자 콘솔"_qs << 255;
    QTest::newRow("short") << u"x"_qs << 128;
    QTest::newRow("empty") << QString() << 7;
}

void TestStaffLevel::unscrambleRoundTrips()
{
    QFETCH(QString, text);
    QFETCH(int, seed);
    const std::vector<std::uint8_t> stored = scramble(text, std::uint8_t(seed));
    QCOMPARE(kavnir::unscrambleBytes(stored, std::uint8_t(seed)), text);
    // A neighbouring seed must give other text; seed 255 plus 1 wraps to 0 in the cast. Empty text
    // is left out because it has no bytes for a wrong key to alter.
    if (!text.isEmpty())
        QVERIFY(kavnir::unscrambleBytes(stored, std::uint8_t(seed + 1)) != text);
}

void TestStaffLevel::keystreamStepsBeforeTheFirstByte()
{
    // With the default constants (141, 77) a seed of 0 gives the keystream 77, 182, ...
    if (kavnir::build::staffKeystreamMultiplier != 141 ||
        kavnir::build::staffKeystreamIncrement != 77)
        QSKIP("release keystream constants");
    // The keys are written as literals instead of calling scramble(), so a step order wrong in
    // both places would still be noticed. If the seed 0 were applied to the first byte, the result
    // would not begin with 'o'.
    const std::vector<std::uint8_t> stored{77 ^ 'o', 182 ^ 'k'};
    QCOMPARE(kavnir::unscrambleBytes(stored, 0), u"ok"_qs);
}

void TestStaffLevel::builtInMarkersAreReadable()
{
    const kavnir::StaffMarkers markers = kavnir::builtInStaffMarkers();
    for (const QString &text : {markers.baseFolder, markers.firstFolderName,
                                markers.secondFolderName, kavnir::staffTabLabel()}) {
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
    }
    QVERIFY2(QDir::isAbsolutePath(markers.baseFolder), qPrintable(markers.baseFolder));
    // The names are single path parts, so a slash in one would reach a deeper folder. They must
    // differ, or one folder would answer for both levels.
    QVERIFY(!markers.firstFolderName.contains(u'/') && !markers.secondFolderName.contains(u'/'));
    QVERIFY(markers.firstFolderName != markers.secondFolderName);
}

void TestStaffLevel::probeSetsTheLevelAndFlag()
{
    // Derived from the machine running the test, so the test holds whether or not the markers
    // exist there.
    const int expected = kavnir::staffLevelFor(kavnir::builtInStaffMarkers());
    QCOMPARE(kavnir::probeStaffLevel(), expected);
    QCOMPARE(kavnir::staffLevel(), expected);
    QCOMPARE(kavnir::staffFlag(), expected > 9000);
    QCOMPARE(kavnir::probeStaffLevel(), expected);
}

void TestStaffLevel::markerPath_data()
{
    const QString code = QString::fromLatin1(kavnir::build::testModeCode);
    // The separator put before the code is the host's own, while those inside the desktop path
    // stay as given. On a Unix host the expected path therefore ends in Desktop/ followed by the
    // code.
    const QString expected = u"C:\\Users\\member\\Desktop"_qs + QDir::separator() + code;
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"C:\\Users\\member\\Desktop"_qs << expected;
    QTest::newRow("trailing backslash") << u"C:\\Users\\member\\Desktop\\"_qs << expected;
    QTest::newRow("trailing slashes of both kinds")
        << u"C:\\Users\\member\\Desktop/\\/"_qs << expected;
    QTest::newRow("blanks around") << u"  C:\\Users\\member\\Desktop\\  "_qs << expected;
}

void TestStaffLevel::markerPath()
{
    QFETCH(QString, desktop);
    QFETCH(QString, expected);
    QCOMPARE(kavnir::testModeMarkerPath(desktop), expected);
}

void TestStaffLevel::desktopMarker_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("expected");
    QTest::newRow("marker folder") << u"Desktop"_qs << u"folder"_qs << true;
    QTest::newRow("marker folder, desktop with trailing slash")
        << u"Desktop/"_qs << u"folder"_qs << true;
    QTest::newRow("plain file of that name") << u"Desktop"_qs << u"file"_qs << false;
    QTest::newRow("nothing on the desktop") << u"Desktop"_qs << QString() << false;
    QTest::newRow("no desktop folder") << QString() << u"folder"_qs << false;
    QTest::newRow("blank desktop folder") << u"  "_qs << u"folder"_qs << false;
}

void TestStaffLevel::desktopMarker()
{
    QFETCH(QString, desktop);
    QFETCH(QString, marker);
    QFETCH(bool, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString desktopPath = root.filePath(u"Desktop"_qs);
    makeFolder(desktopPath);
    const QString markerPath =
        desktopPath + u'/' + QString::fromLatin1(kavnir::build::testModeCode);
    if (marker == u"folder"_qs)
        makeFolder(markerPath);
    if (marker == u"file"_qs)
        makeFile(markerPath);

    // The real folder test, with the Desktop lookup answered by a fake.
    class DesktopAt : public kavnir::test::FakeFileSystem
    {
    public:
        bool folderExists(const std::string &path) override
        {
            return QFileInfo(QString::fromStdString(path)).isDir();
        }
    } fileSystem;
    // An empty string leaves the fake's desktop untouched. Blanks are passed on as they are, and
    // the two Desktop spellings are placed under the temporary root.
    if (desktop == u"Desktop"_qs || desktop == u"Desktop/"_qs)
        fileSystem.desktop = QString(root.path() + u'/' + desktop).toStdString();
    else if (!desktop.isEmpty())
        fileSystem.desktop = desktop.toStdString();
    // Copies the current services and exchanges the file system alone. fileSystem is declared
    // before the override and so is destroyed after it, which keeps the pointer valid while the
    // override is in force.
    kavnir::platform::Services services = kavnir::platform::services();
    services.fileSystem = &fileSystem;
    kavnir::platform::ScopedServicesOverride override(services);
    QCOMPARE(kavnir::test::waitForTask(kavnir::hasTestModeMarker()), expected);
}

QTEST_GUILESS_MAIN(TestStaffLevel)
#include "tst_stafflevel.moc"
