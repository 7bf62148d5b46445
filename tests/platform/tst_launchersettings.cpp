/*
 * Exercises reading, writing and deleting launcher settings against a registry kept in a file
 * inside a temporary directory. The functions under test take no registry argument, so init()
 * installs a fresh FileRegistry through ScopedServicesOverride and cleanup() takes it out again.
 * Tests call those functions for the behaviour itself and go straight to m_registry to seed
 * values, inject failures or inspect what was stored. Two keys are involved: the launcher's own,
 * where value names carry a prefix, and a legacy one with bare names that reading falls back to.
 */
#include "platform/platformservices.h"
#include "platform/posix/fileregistry.h"
#include "platform/settingsstore.h"
#include "system/launchersettings.h"

#include <QTemporaryDir>
#include <QTest>

using kavnir::platform::FileRegistry;
using kavnir::platform::RegistryValue;
using kavnir::platform::RegistryValueType;

// Qt Test keeps table cells in QVariant, so the enum must be a known metatype before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(RegistryValueType)

namespace {
// Values here are stored under the prefixed name: the setting lastLoginId becomes
// kavnir_launcher_kavnir_lastLoginId.
constexpr char launcherKey[] = "Software\\Ortelin\\kavnir_launcher";
// Values here are stored under the setting's bare name, such as lastLoginId.
constexpr char legacyKey[] = "Software\\Ortelin\\kavnir";
} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data-driven
// one, so every row starts with an empty store.
class TestLauncherSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void valueNameJoinsThePrefix();
    void writeThenReadRoundTrips();
    void blanksAroundTheNameAreIgnored();
    void emptyNameWritesNothing();
    void legacyValueIsReturnedAndCopied();
    void launcherValueWinsOverLegacy();
    void onlyTextTypesCount_data();
    void onlyTextTypesCount();
    void writeCreatesTheKeyWithItsParents();
    void failedMigrationStillReturnsTheLegacyValue();
    void registryFailuresReadEmptyAndWriteFalse_data();
    void registryFailuresReadEmptyAndWriteFalse();
    void valuesSurviveANewHandleOnTheSameFile();
    void damagedLineKeepsTheRestOfTheHive();
    void deleteRemovesBothKeysWithoutCreatingAny();
    void deleteSkipsFailures();

private:
    // Looks into the registry directly, with neither the prefixing nor the legacy fallback of
    // readLauncherSetting(). The name must therefore be the full stored one; a missing value gives
    // an empty optional.
    std::optional<RegistryValue> stored(const char *key, const std::string &name)
    {
        return m_registry->readValue(key, name);
    }

    // Each member depends on the one above it: the registry's file lies in the directory, and the
    // override hands out a raw pointer to the registry.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FileRegistry> m_registry;
    std::unique_ptr<kavnir::platform::ScopedServicesOverride> m_override;
};

void TestLauncherSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Nothing has created the hive subdirectory or the file at this point; the first stored value
    // has to bring them into being.
    m_registry = std::make_unique<FileRegistry>(
        m_dir->filePath(u"hive/current-user.registry"_qs).toStdString());
    // Starts from a copy of the current services so that only the registry is replaced and the
    // others stay as they were.
    kavnir::platform::Services services = kavnir::platform::services();
    services.registry = m_registry.get();
    m_override = std::make_unique<kavnir::platform::ScopedServicesOverride>(services);
}

void TestLauncherSettings::cleanup()
{
    // The override goes first, because the installed services point at the registry; the directory
    // goes last, because the registry's file is in it.
    m_override.reset();
    m_registry.reset();
    m_dir.reset();
}

void TestLauncherSettings::valueNameJoinsThePrefix()
{
    // Blanks around the name are trimmed before the prefix is joined on, so both spellings address
    // the same value.
    QCOMPARE(kavnir::launcherSettingValueName(u"lastLoginId"_qs),
             u"kavnir_launcher_kavnir_lastLoginId"_qs);
    QCOMPARE(kavnir::launcherSettingValueName(u" lastLoginId "_qs),
             u"kavnir_launcher_kavnir_lastLoginId"_qs);
}

void TestLauncherSettings::writeThenReadRoundTrips()
{
    // A non-ASCII name checks that names are stored as UTF-8: the lookup below builds the expected
    // name from toStdString(), which yields UTF-8.
    const QString update = u"마지막업데이트시간"_qs;
    QVERIFY(kavnir::writeLauncherSetting(update, u"2026-09-15 10:00"_qs));
    QCOMPARE(kavnir::readLauncherSetting(update), u"2026-09-15 10:00"_qs);
    const std::optional<RegistryValue> value =
        stored(launcherKey, "kavnir_launcher_kavnir_" + update.toStdString());
    QVERIFY(value);
    QCOMPARE(value->type, RegistryValueType::string);
    // Writing an empty text is a valid write and reports true. Reading it back gives the same
    // empty result as a setting that does not exist.
    QVERIFY(kavnir::writeLauncherSetting(u"lastLoginId"_qs, QString()));
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), QString());
}

void TestLauncherSettings::blanksAroundTheNameAreIgnored()
{
    // The write trims spaces and the tab, so the value is found under the plain name as well as
    // under a differently padded one.
    QVERIFY(kavnir::writeLauncherSetting(u"  lastLoginId\t"_qs, u"member01"_qs));
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), u"member01"_qs);
    QCOMPARE(kavnir::readLauncherSetting(u" lastLoginId "_qs), u"member01"_qs);
}

void TestLauncherSettings::emptyNameWritesNothing()
{
    QVERIFY(!kavnir::writeLauncherSetting(u"   "_qs, u"x"_qs));
    // The refusal must come before any key is created, so the launcher key still cannot be opened.
    QVERIFY(!m_registry->openKey(launcherKey, kavnir::platform::RegistryAccess::read));
    QCOMPARE(kavnir::readLauncherSetting(QString()), QString());
}

void TestLauncherSettings::legacyValueIsReturnedAndCopied()
{
    QVERIFY(m_registry->storeValue(legacyKey, "lastLoginId",
                                   {RegistryValueType::string, "old-member"}));
    // This read has a side effect: finding the value only under the legacy key, it also stores it
    // under the launcher key with the prefixed name.
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), u"old-member"_qs);
    const std::optional<RegistryValue> copied =
        stored(launcherKey, "kavnir_launcher_kavnir_lastLoginId");
    QVERIFY(copied);
    QCOMPARE(copied->data, std::string("old-member"));
    // The migration copies and does not move; the legacy value stays where it was.
    QVERIFY(stored(legacyKey, "lastLoginId"));
}

void TestLauncherSettings::launcherValueWinsOverLegacy()
{
    QVERIFY(
        m_registry->storeValue(legacyKey, "lastStreamingPreset", {RegistryValueType::string, "3"}));
    // The type doubles as a marker. Writes by the launcher store the plain string type, so a
    // migration that overwrote this value would show as a changed type as well as a changed text.
    QVERIFY(m_registry->storeValue(launcherKey, "kavnir_launcher_kavnir_lastStreamingPreset",
                                   {RegistryValueType::expandString, "9"}));
    QCOMPARE(kavnir::readLauncherSetting(u"lastStreamingPreset"_qs), u"9"_qs);
    // The launcher's own value was not overwritten by a copy of the legacy one.
    QCOMPARE(stored(launcherKey, "kavnir_launcher_kavnir_lastStreamingPreset")->type,
             RegistryValueType::expandString);
}

void TestLauncherSettings::onlyTextTypesCount_data()
{
    QTest::addColumn<RegistryValueType>("type");
    QTest::addColumn<QString>("expected");
    // The three text types yield the stored text; the four others read as empty although their
    // data also begins with the character 7.
    QTest::newRow("REG_SZ") << RegistryValueType::string << u"7"_qs;
    QTest::newRow("REG_EXPAND_SZ unexpanded") << RegistryValueType::expandString << u"7"_qs;
    QTest::newRow("REG_LINK") << RegistryValueType::link << u"7"_qs;
    QTest::newRow("REG_DWORD") << RegistryValueType::dword << QString();
    QTest::newRow("REG_BINARY") << RegistryValueType::binary << QString();
    QTest::newRow("REG_MULTI_SZ") << RegistryValueType::multiString << QString();
    QTest::newRow("REG_QWORD") << RegistryValueType::qword << QString();
}

void TestLauncherSettings::onlyTextTypesCount()
{
    QFETCH(RegistryValueType, type);
    QFETCH(QString, expected);
    // The length is given explicitly because a std::string built from the bare literal would end
    // at the first zero byte, leaving one byte where a dword needs four.
    const std::string data =
        type == RegistryValueType::dword ? std::string("7\0\0\0", 4) : std::string("7");
    // Under the launcher key...
    QVERIFY(m_registry->storeValue(launcherKey, "kavnir_launcher_kavnir_lastStreamingPreset",
                                   {type, data}));
    QCOMPARE(kavnir::readLauncherSetting(u"lastStreamingPreset"_qs), expected);
    // ...and under the legacy key, where a non-text value is not copied over either.
    QVERIFY(m_registry->storeValue(legacyKey, "rememberLoginPw", {type, data}));
    QCOMPARE(kavnir::readLauncherSetting(u"rememberLoginPw"_qs), expected);
    // A different setting name is used for the legacy half, so the launcher value stored above
    // cannot answer for it. A copy must exist exactly when text was returned.
    QCOMPARE(stored(launcherKey, "kavnir_launcher_kavnir_rememberLoginPw").has_value(),
             !expected.isEmpty());
}

void TestLauncherSettings::writeCreatesTheKeyWithItsParents()
{
    QVERIFY(!m_registry->openKey("Software\\Ortelin", kavnir::platform::RegistryAccess::read));
    QVERIFY(kavnir::writeLauncherSetting(u"rememberLoginPw"_qs, u"1"_qs));
    QVERIFY(m_registry->openKey("Software\\Ortelin", kavnir::platform::RegistryAccess::read));
    // Opening with other letter case must succeed too, since key names are matched without regard
    // to case.
    QVERIFY(m_registry->openKey("software\\ortelin\\KAVNIR_LAUNCHER",
                                kavnir::platform::RegistryAccess::read));
}

void TestLauncherSettings::failedMigrationStillReturnsTheLegacyValue()
{
    QVERIFY(m_registry->storeValue(legacyKey, "lastLoginId",
                                   {RegistryValueType::string, "old-member"}));
    // The flags combine as bits. Failing both steps blocks the copy whether the launcher key has
    // to be created or the value written.
    m_registry->failOperations(FileRegistry::writeOperation | FileRegistry::createOperation);
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), u"old-member"_qs);
    m_registry->failOperations(0);
    QVERIFY(!stored(launcherKey, "kavnir_launcher_kavnir_lastLoginId"));
}

void TestLauncherSettings::registryFailuresReadEmptyAndWriteFalse_data()
{
    QTest::addColumn<unsigned>("failing");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<bool>("reads");
    // The rows show which operation each path relies on: writing can succeed through create alone,
    // while reading needs open. With the write failing, the earlier value can still be read.
    QTest::newRow("open fails, create works")
        << unsigned(FileRegistry::openOperation) << true << false;
    QTest::newRow("open and create fail")
        << unsigned(FileRegistry::openOperation | FileRegistry::createOperation) << false << false;
    QTest::newRow("write fails") << unsigned(FileRegistry::writeOperation) << false << true;
    QTest::newRow("read fails") << unsigned(FileRegistry::readOperation) << true << false;
}

void TestLauncherSettings::registryFailuresReadEmptyAndWriteFalse()
{
    QFETCH(unsigned, failing);
    QFETCH(bool, writes);
    QFETCH(bool, reads);
    QVERIFY(m_registry->storeValue(launcherKey, "kavnir_launcher_kavnir_lastLoginId",
                                   {RegistryValueType::string, "before"}));
    m_registry->failOperations(failing);
    QCOMPARE(kavnir::writeLauncherSetting(u"lastLoginId"_qs, u"after"_qs), writes);
    const QString read = kavnir::readLauncherSetting(u"lastLoginId"_qs);
    // Only emptiness is compared while failures are active, because a successful read may return
    // the old text, as in the "write fails" row.
    QCOMPARE(read.isEmpty(), !reads);
    m_registry->failOperations(0);
    // With failures switched off, the stored text must agree with what the write reported: "after"
    // for true, the untouched "before" for false.
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), writes ? u"after"_qs : u"before"_qs);
}

void TestLauncherSettings::valuesSurviveANewHandleOnTheSameFile()
{
    QVERIFY(kavnir::writeLauncherSetting(u"lastLoginId"_qs, u"회원01"_qs));
    // A second object shares no memory with the first, so the value can only come from the file.
    FileRegistry reopened(m_dir->filePath(u"hive/current-user.registry"_qs).toStdString());
    QCOMPARE(kavnir::platform::readSetting(reopened, "lastLoginId"), std::string("회원01"));
}

void TestLauncherSettings::damagedLineKeepsTheRestOfTheHive()
{
    QVERIFY(kavnir::writeLauncherSetting(u"lastLoginId"_qs, u"member"_qs));
    QFile hive(m_dir->filePath(u"hive/current-user.registry"_qs));
    // Appending leaves the valid content in place and adds one line the registry cannot parse. The
    // write above made sure the file exists.
    QVERIFY(hive.open(QIODevice::Append));
    hive.write("V zz\n");
    hive.close();
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), u"member"_qs);
    // Writing must also keep working after the damage, not just reading.
    QVERIFY(kavnir::writeLauncherSetting(u"lastLoginId"_qs, u"other"_qs));
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), u"other"_qs);
}

void TestLauncherSettings::deleteRemovesBothKeysWithoutCreatingAny()
{
    // Nothing there: no key appears just because a delete asked for it.
    kavnir::deleteLauncherSetting(u"lastLoginPw"_qs);
    QVERIFY(!m_registry->openKey(launcherKey, kavnir::platform::RegistryAccess::read));
    QVERIFY(!m_registry->openKey(legacyKey, kavnir::platform::RegistryAccess::read));

    QVERIFY(m_registry->storeValue(legacyKey, "lastLoginPw", {RegistryValueType::string, "old"}));
    // Writing does not touch the legacy value, so both keys now hold this setting and the delete
    // has two values to remove.
    QVERIFY(kavnir::writeLauncherSetting(u"lastLoginPw"_qs, u"new"_qs));
    QVERIFY(kavnir::writeLauncherSetting(u"lastLoginId"_qs, u"member01"_qs));
    kavnir::deleteLauncherSetting(u" lastLoginPw "_qs);
    QVERIFY(!stored(launcherKey, "kavnir_launcher_kavnir_lastLoginPw"));
    QVERIFY(!stored(legacyKey, "lastLoginPw"));
    // A deleted value must not come back through the legacy fallback.
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginPw"_qs), QString());
    // The neighbouring setting under the same key must survive; the delete removes single values,
    // not the key.
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginId"_qs), u"member01"_qs);
}

void TestLauncherSettings::deleteSkipsFailures()
{
    QVERIFY(kavnir::writeLauncherSetting(u"lastLoginPw"_qs, u"kept"_qs));
    m_registry->failOperations(FileRegistry::writeOperation);
    // A failing delete is silent: it neither throws nor reports, and the value stays readable once
    // failures are off.
    kavnir::deleteLauncherSetting(u"lastLoginPw"_qs);
    m_registry->failOperations(0);
    QCOMPARE(kavnir::readLauncherSetting(u"lastLoginPw"_qs), u"kept"_qs);
}

QTEST_GUILESS_MAIN(TestLauncherSettings)
#include "tst_launchersettings.moc"
