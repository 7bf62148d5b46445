/*
 * Supplies the support page with contact values from the build settings and carries out its
 * actions: opening or copying the homepage address and starting the remote-support program.
 * Outcomes are told as toasts through the notifier, or on the bar message this object owns. The
 * remote-support start is a detached coroutine that holds the binding weakly, and
 * m_remoteSupportStarting keeps a second one from starting beside it.
 */
#include "controller/supportbinding.h"

#include "account/homepagebrowser.h"
#include "account/openurlexternally.h"
#include "account/remotesupport.h"
#include "buildsettings.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "controller/notifier.h"
#include "platform/platformservices.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>

namespace kavnir {

SupportBinding::SupportBinding(QObject *parent)
    : QObject(parent)
{}

void SupportBinding::setNotifier(Notifier *notifier)
{
    // Setting the same notifier again emits nothing, which spares the QML bindings on it a
    // needless update.
    if (m_notifier == notifier)
        return;
    m_notifier = notifier;
    Q_EMIT changed();
}

QString SupportBinding::supportPhone() const
{
    return QString::fromUtf8(build::supportPhone);
}

QString SupportBinding::homepageAddress() const
{
    return QString::fromUtf8(build::homepageUrl);
}

void SupportBinding::openHomepageInBrowser(const QString &browser)
{
    // Any text but "edge", an empty one included, means Chrome.
    const HomepageBrowser choice =
        browser == u"edge"_qs ? HomepageBrowser::edge : HomepageBrowser::chrome;
    // The namespace is spelled out because this method has the same name and would hide the free
    // function.
    const HomepageOpening opening =
        kavnir::openHomepageInBrowser(choice, QUrl(homepageAddress()), platform::services(),
                                      qEnvironmentVariable("LOCALAPPDATA"));
    // A failure is only logged; the page shows nothing for it.
    if (opening == HomepageOpening::failed)
        qCInfo(lcAccount) << "the homepage could not be opened";
}

void SupportBinding::copyHomepageAddress()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(homepageAddress());
    m_barMessage.show(u"홈페이지 주소가 복사되었습니다."_qs, timings().homepageCopiedBar);
}

void SupportBinding::launchRemoteSupport()
{
    // A press during a running start is dropped. The flag goes up before the task is launched, and
    // the task's scope guard takes it down again.
    if (m_remoteSupportStarting)
        return;
    m_remoteSupportStarting = true;
    Q_EMIT changed();
    runDetached(launchRemoteSupportSteps(this), lcAccount, "remote-support start");
}

// Static, with the binding passed by value as a QPointer: the coroutine frame keeps its own copy
// and can tell after a suspension whether the binding still exists.
QCoro::Task<> SupportBinding::launchRemoteSupportSteps(QPointer<SupportBinding> self)
{
    // Cleared on every way out, a failure included.
    const auto clearStarting = qScopeGuard([self] {
        if (!self)
            return;
        self->m_remoteSupportStarting = false;
        Q_EMIT self->changed();
    });
    const platform::Services services = platform::services();
    const RemoteSupportPlatform platform{services.processControl, services.fileSystem,
                                         services.codeSignature};
    // This value stands when one of the three platform services is missing: the start is then
    // skipped and the member gets the same toast as when old copies could not be closed.
    RemoteSupportStart outcome = RemoteSupportStart::copiesLeftRunning;
    if (platform.processes && platform.files && platform.signatures) {
        QCoro::Task<RemoteSupportStart> start = launchRemoteSupportProgram(
            platform, QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
            QString::fromUtf8(build::remoteSupportPublisher), timings().remoteSupportKillPause);
        outcome = co_await std::move(start);
    }
    // The binding may have been destroyed during the await, and each branch below uses it.
    if (!self)
        co_return;
    switch (outcome) {
    case RemoteSupportStart::copiesLeftRunning:
        self->showToast(u"기존 AnyDesk를 종료하지 못했습니다."_qs,
                        timings().remoteSupportKillFailedToast);
        break;
    case RemoteSupportStart::started:
        self->showToast(u"AnyDesk 실행 중..."_qs, timings().remoteSupportToast);
        break;
    case RemoteSupportStart::noneInstalled:
        self->openRemoteSupportVendorPage();
        break;
    }
}

void SupportBinding::openRemoteSupportVendorPage()
{
    openUrlExternally(QUrl(QString::fromUtf8(build::remoteSupportDownloadUrl)));
}

void SupportBinding::showToast(const QString &text, std::chrono::milliseconds duration)
{
    // Without a notifier, or after it was destroyed, the toast is dropped.
    if (m_notifier)
        m_notifier->showToast(text, duration);
}

} // namespace kavnir
