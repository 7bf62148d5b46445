/*
 * Turns a settings repair that the registry reports into one warning in the session event ledger,
 * naming the set-aside file without its folder. The listener can run on whichever thread used the
 * registry, so the name is copied into the queued call.
 */
#include "ledger/registryrepairreport.h"

#include "ledger/logsessionevent.h"
#include "platform/registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace kavnir {

namespace {

void logRepair(const QString &setAsideName)
{
    logSessionEvent(
        u"SYSTEM"_qs, u"설정 저장소 복구"_qs,
        u"읽을 수 없는 설정 파일을 %1(으)로 옮기고 새 설정으로 시작했습니다."_qs.arg(setAsideName),
        std::nullopt, SessionEventLevel::warning);
}

} // namespace

void reportRegistryRepairsToLedger(platform::Registry &registry)
{
    registry.setRepairListener([](const platform::RegistryRepair &repair) {
        const QString name = QFileInfo(QString::fromStdString(repair.setAsidePath)).fileName();
        // Without an application object there is no thread to hand over to, so the entry is then
        // written directly.
        QCoreApplication *app = QCoreApplication::instance();
        // The ledger belongs to the UI thread; a registry call from a worker hands over.
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(
                app, [name] { logRepair(name); }, Qt::QueuedConnection);
        else
            logRepair(name);
    });
}

} // namespace kavnir
