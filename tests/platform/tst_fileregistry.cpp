/*
 * Tests the registry kept in a text file, called a hive, and how it copes with damage. A test
 * writes hive content by hand, opens a FileRegistry on it, and reads and writes settings through
 * the settings helpers. Single bad lines must be skipped in place, while a hive with nothing
 * usable is moved aside under a new name and replaced. Each such repair is reported once, to a
 * listener that fills m_repairs or to the event ledger. init() gives each test an empty folder and
 * an empty repair list.
 */
#include "ledger/registryrepairreport.h"
#include "ledger/sessioneventledger.h"
#include "platform/posix/fileregistry.h"
#include "platform/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using kavnir::platform::FileRegistry;
using kavnir::platform::RegistryRepair;

namespace {

QByteArray hex(const QByteArray &text)
{
    // Fields are separated by spaces and lines by newlines; hex keeps such characters inside a
    // path or value from breaking the format.
    return text.toHex();
}

QByteArray keyLine(const QByteArray &path)
{
    return "K " + hex(path) + '\n';
}

QByteArray valueLine(const QByteArray &path, const QByteArray &name, const QByteArray &data)
{
    // Path "A", name "B" and data "C" give "V 41 42 1 43".
    return "V " + hex(path) + ' ' + hex(name) + " 1 " + hex(data) + '\n';
}

const QByteArray launcherKey = "Software\\Ortelin\\kavnir_launcher";
// The full value name behind the setting "lastLoginId", as the reads below confirm.
const QByteArray loginIdValue = "kavnir_launcher_kavnir_lastLoginId";

} // namespace

class TestFileRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void unreadableLinesAreSkipped_data();
    void unreadableLinesAreSkipped();
    void upperCaseKeyPathsAreFound();
    void unusableHiveIsSetAsideOnce_data();
    void unusableHiveIsSetAsideOnce();
    void setAsideNeverOverwritesAnEarlierOne();
    void repairBeforeTheListenerIsToldLater();
    void repairLeavesOneLedgerWarning();

private:
    QString hivePath() const { return m_dir->filePath(u"current-user.registry"_qs); }
    void writeHive(const QByteArray &content)
    {
        QFile file(hivePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file closes when this helper returns, so the content is on disk before a registry
        // opens it.
        file.write(content);
    }
    QStringList setAsideFiles() const
    {
        // Includes folders and hidden entries, because what gets set aside may itself be a folder.
        return QDir(m_dir->path())
            .entryList({u"current-user.registry.unreadable-*"_qs},
                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    std::unique_ptr<FileRegistry> openWithListener()
    {
        auto registry = std::make_unique<FileRegistry>(hivePath().toStdString());
        // The listener captures this object, whose m_repairs outlives the registry that a test
        // holds locally.
        registry->setRepairListener(
            [this](const RegistryRepair &repair) { m_repairs.push_back(repair); });
        return registry;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<RegistryRepair> m_repairs;
};

void TestFileRegistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // QTest runs the test functions on one object, so repairs would otherwise add up across them.
    m_repairs.clear();
}

void TestFileRegistry::unreadableLinesAreSkipped_data()
{
    // A complete key and value that must stay readable beside whatever damage a row adds.
    const QByteArray good = keyLine(launcherKey) + valueLine(launcherKey, loginIdValue, "member");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("blank line") << "\n" + good + "\n\n";
    // The NUL bytes form a last line with no newline at its end.
    QTest::newRow("trailing NUL bytes") << good + QByteArray(37, '\0');
    // chopped(1) takes off the newline so that the NUL bytes follow the hex data directly. This
    // damage sits on the good line itself, and its value must still be read.
    QTest::newRow("NUL bytes glued to the value line")
        << keyLine(launcherKey) + valueLine(launcherKey, loginIdValue, "member").chopped(1) +
               QByteArray(8, '\0') + '\n';
    // replace() changes the array it is called on, hence the copy.
    QTest::newRow("carriage returns") << QByteArray(good).replace("\n", "\r\n");
    QTest::newRow("type that is not a number")
        << good + "V " + hex(launcherKey) + ' ' + hex("other") + " text " + hex("x") + '\n';
    // Three hex digits do not make whole bytes.
    QTest::newRow("odd hex") << good + "V " + hex(launcherKey) + " abc 1 00\n";
    QTest::newRow("unknown line kind") << "Q " + hex(launcherKey) + '\n' + good;
    QTest::newRow("missing fields") << good + "V " + hex(launcherKey) + '\n';
    // A key line carries one field, so the added "zz" makes it one too many.
    QTest::newRow("extra field") << good + keyLine("Software").chopped(1) + " zz\n";
}

void TestFileRegistry::unreadableLinesAreSkipped()
{
    QFETCH(QByteArray, content);
    writeHive(content);
    const std::unique_ptr<FileRegistry> registry = openWithListener();
    QCOMPARE(kavnir::platform::readSetting(*registry, "lastLoginId"), std::string("member"));
    QVERIFY(kavnir::platform::writeSetting(*registry, "lastStreamingPreset", "5"));
    QCOMPARE(kavnir::platform::readSetting(*registry, "lastStreamingPreset"), std::string("5"));
    // Read again after the write, to show that saving another setting did not drop the entry that
    // stood among damaged lines.
    QCOMPARE(kavnir::platform::readSetting(*registry, "lastLoginId"), std::string("member"));
    // One usable entry is enough to keep the hive in place: no repair is reported and no file is
    // moved.
    QVERIFY(m_repairs.empty());
    QVERIFY(setAsideFiles().isEmpty());
}

void TestFileRegistry::upperCaseKeyPathsAreFound()
{
    const QByteArray upper = "SOFTWARE\\ORTELIN\\KAVNIR_LAUNCHER";
    writeHive(keyLine(upper) + valueLine(upper, loginIdValue, "member"));
    const std::unique_ptr<FileRegistry> registry = openWithListener();
    QCOMPARE(kavnir::platform::readSetting(*registry, "lastLoginId"), std::string("member"));
    QVERIFY(kavnir::platform::writeSetting(*registry, "lastLoginId", "other"));
    // Had the write created a second key in different case, this read could still find the old
    // "member".
    QCOMPARE(kavnir::platform::readSetting(*registry, "lastLoginId"), std::string("other"));
}

void TestFileRegistry::unusableHiveIsSetAsideOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    // The path is taken by a folder, so it can be neither read nor written as a file.
    QTest::newRow("a folder at the path") << QByteArray() << true;
    QTest::newRow("nothing but garbage")
        << QByteArray("\x89PNG\r\n\x1a\n\xff\xfe garbage\n") << false;
}

void TestFileRegistry::unusableHiveIsSetAsideOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    if (folder)
        QVERIFY(QDir(m_dir->path()).mkpath(hivePath()));
    else
        writeHive(content);
    const std::unique_ptr<FileRegistry> registry = openWithListener();
    // A setting that is not there reads as an empty string, so damage does not surface as an error
    // here.
    QCOMPARE(kavnir::platform::readSetting(*registry, "lastLoginId"), std::string());
    QVERIFY(kavnir::platform::writeSetting(*registry, "lastLoginId", "member"));
    QCOMPARE(kavnir::platform::readSetting(*registry, "lastLoginId"), std::string("member"));
    // One read, one write and another read together must cause a single repair.
    QCOMPARE(m_repairs.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(m_repairs.front().hivePath), hivePath());
    QCOMPARE(setAsideFiles().size(), 1);
    // The reported path has to name the very entry found in the folder, since that is where a user
    // would look.
    QCOMPARE(QString::fromStdString(m_repairs.front().setAsidePath),
             m_dir->filePath(setAsideFiles().constFirst()));
    // What stood in the way is kept, not destroyed.
    QCOMPARE(QFileInfo(QString::fromStdString(m_repairs.front().setAsidePath)).isDir(), folder);
}

void TestFileRegistry::setAsideNeverOverwritesAnEarlierOne()
{
    // Every name this second and the next could give up to well past 100 attempts is
    // taken already, each by a hive set aside earlier that someone may still need.
    QHash<QString, QByteArray> earlier;
    // The names carry a UTC time down to the second, so local time would block the wrong ones.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Covers the following second as well, in case the clock moves on before the registry makes
    // its repair.
    for (int second = 0; second < 2; ++second) {
        const QString base =
            hivePath() + u".unreadable-"_qs + now.addSecs(second).toString(u"yyyyMMdd-HHmmss"_qs);
        for (int attempt = 1; attempt <= 120; ++attempt) {
            // The first attempt has no number; the next ones end in -2, -3 and so on up to -120.
            // Two seconds of 120 names make 240 files.
            const QString name = attempt < 2 ? base : base + u'-' + QString::number(attempt);
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The name is part of the content, so a file that was swapped or overwritten is
            // noticed below.
            const QByteArray content = "earlier hive " + name.toUtf8();
            file.write(content);
            earlier.insert(name, content);
        }
    }
    writeHive("garbage that is no hive\n");

    const std::unique_ptr<FileRegistry> registry = openWithListener();
    QVERIFY(kavnir::platform::writeSetting(*registry, "lastLoginId", "member"));

    QCOMPARE(m_repairs.size(), std::size_t(1));
    const QString setAside = QString::fromStdString(m_repairs.front().setAsidePath);
    // The new name has to lie beyond the ones taken, even after more than 100 collisions.
    QVERIFY2(!earlier.contains(setAside), qPrintable(setAside));
    QFile moved(setAside);
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("garbage that is no hive\n"));
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
        QFile kept(it.key());
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(it.key()));
        QCOMPARE(kept.readAll(), it.value());
    }
    // 240 earlier files and the new one: nothing was removed, and no second copy was made.
    QCOMPARE(setAsideFiles().size(), earlier.size() + 1);
}

void TestFileRegistry::repairBeforeTheListenerIsToldLater()
{
    QVERIFY(QDir(m_dir->path()).mkpath(hivePath()));
    FileRegistry registry(hivePath().toStdString());
    // The repair happens while no listener is set, so the registry has to remember it.
    QVERIFY(kavnir::platform::writeSetting(registry, "lastLoginId", "member"));
    registry.setRepairListener(
        [this](const RegistryRepair &repair) { m_repairs.push_back(repair); });
    // Setting the listener delivers the remembered repair at once, without another read or write.
    QCOMPARE(m_repairs.size(), std::size_t(1));
    registry.setRepairListener(
        [this](const RegistryRepair &repair) { m_repairs.push_back(repair); });
    QCOMPARE(kavnir::platform::readSetting(registry, "lastLoginId"), std::string("member"));
    // The second listener is told nothing, because the repair was already handed over and must not
    // be reported twice.
    QCOMPARE(m_repairs.size(), std::size_t(1));
}

void TestFileRegistry::repairLeavesOneLedgerWarning()
{
    kavnir::SessionEventLedger::instance()->setLogFolder(QString());
    const auto warnings = [] {
        int count = 0;
        // The comparison and && are evaluated before +=, so an event adds 1 when both its level
        // and title match and 0 otherwise.
        for (const kavnir::SessionEvent &event : kavnir::ledgerEntries())
            count += event.level == kavnir::SessionEventLevel::warning &&
                     event.title == u"설정 저장소 복구"_qs;
        return count;
    };
    writeHive(QByteArray(64, '\xff') + '\n');
    FileRegistry registry(hivePath().toStdString());
    kavnir::reportRegistryRepairsToLedger(registry);
    QCOMPARE(kavnir::platform::readSetting(registry, "lastLoginId"), std::string());
    QVERIFY(kavnir::platform::writeSetting(registry, "lastLoginId", "member"));
    QCOMPARE(kavnir::platform::readSetting(registry, "lastLoginId"), std::string("member"));
    // The read, the write and the second read must not each leave a warning.
    QCOMPARE(warnings(), 1);
    const kavnir::SessionEvent last = kavnir::ledgerEntries().constLast();
    // The warning has to name the file that was set aside, so that a user can find the old
    // settings.
    QVERIFY(last.detail.contains(setAsideFiles().constFirst()));
}

QTEST_GUILESS_MAIN(TestFileRegistry)
#include "tst_fileregistry.moc"
