/*
 * Keeps a per-user count of launches in an INI file: one function opens the store, the other reads
 * the count, raises it and writes it back.
 */
#include "app/launchcounter.h"

#include "common/logcategories.h"

#include <QSettings>

namespace kavnir {

namespace {
const QString runCountKey = u"runCOUNT"_qs;
constexpr int firstLaunch = 1;
} // namespace

std::unique_ptr<QSettings> openPreferencesStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, u"Ortelin"_qs,
                                       u"kavnir_launcher_preferences"_qs);
}

int countLaunch(QSettings &store)
{
    const QVariant stored = store.value(runCountKey);
    if (store.status() != QSettings::NoError) {
        qCWarning(lcApp) << "preferences store unreadable; counting this launch as the first";
        return firstLaunch;
    }
    bool isInteger = false;
    // An absent value or "abc" leaves isInteger false and gives 0 + 1 = 1, while a stored "7"
    // gives 8.
    const int previous = stored.isValid() ? stored.toInt(&isInteger) : 0;
    const int count = (isInteger ? previous : 0) + 1;

    store.setValue(runCountKey, count);
    // Writes now rather than later, so that status() can show a failed write.
    store.sync();
    if (store.status() != QSettings::NoError) {
        qCWarning(lcApp) << "preferences store unwritable; counting this launch as the first";
        return firstLaunch;
    }
    return count;
}

} // namespace kavnir
