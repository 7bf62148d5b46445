/*
 * Runs one notice page in an embedded browser view, with fetched HTML as the fallback. After
 * start, the view reports either that it was created, which gives it the address to load, or that
 * it failed, which starts the fetch; nothing here switches back. A later address change follows
 * whichever path is in use. Once EmbeddedBrowserLifetime is released at exit, nothing new starts
 * and a view going down no longer counts as failed.
 */
#include "controller/noticepagestate.h"

#include "account/noticenavigation.h"
#include "account/noticepage.h"
#include "account/openurlexternally.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "controller/notifier.h"
#include "service/loopbackcertificate.h"
#include "ui/embeddedbrowser.h"
#include "ui/embeddedbrowserlifetime.h"

namespace kavnir {

namespace {

// The page fetch has no deadline of the service's; this one only keeps a fetch that
// never ends from holding its coroutine for the whole run.
constexpr std::chrono::seconds noticeFetchDeadline{30};

// Shared by all pages of the run. The first flag says the check was made and the second holds its
// answer, so a negative answer is kept and not asked for again.
bool webEnvironmentReady = false;
bool webEnvironmentUsable = false;

// Once per run, by the first view that starts.
bool setUpWebEnvironment()
{
    if (!webEnvironmentReady) {
        webEnvironmentReady = true;
        webEnvironmentUsable = isEmbeddedBrowserPrepared();
    }
    return webEnvironmentUsable;
}

} // namespace

NoticePageState::NoticePageState(QUrl pageAddress, QObject *parent)
    : QObject(parent)
    , m_pageAddress(std::move(pageAddress))
{
    connect(EmbeddedBrowserLifetime::instance(), &EmbeddedBrowserLifetime::released, this,
            &NoticePageState::changed);
}

bool NoticePageState::isWebActive() const
{
    return m_started && !m_htmlFallback && !EmbeddedBrowserLifetime::instance()->isReleased();
}

bool NoticePageState::isWebEnvironmentReady()
{
    return webEnvironmentReady;
}

void NoticePageState::start()
{
    // On the way out nothing new starts: a page that would load now would only hold the
    // exit up.
    if (m_started || EmbeddedBrowserLifetime::instance()->isReleased())
        return;
    m_started = true;
    if (!setUpWebEnvironment()) {
        // No signal is needed before returning: the fallback emits changed when it starts the
        // fetch.
        embeddedViewFailed();
        return;
    }
    Q_EMIT changed();
}

void NoticePageState::watchEmbeddedView(QObject *view)
{
    EmbeddedBrowserLifetime::instance()->watch(view);
}

void NoticePageState::embeddedViewCreated()
{
    // A view that reports after the fallback began, or a second time, must not restart the
    // loading.
    if (m_htmlFallback || m_browserInitialised)
        return;
    m_browserInitialised = true;
    loadInEmbeddedView();
    m_webReady = true;
    Q_EMIT changed();
}

void NoticePageState::embeddedViewFailed()
{
    // A view that goes down with the program's exit did not fail.
    if (m_htmlFallback || EmbeddedBrowserLifetime::instance()->isReleased())
        return;
    m_htmlFallback = true;
    m_webReady = false;
    startHtmlLoad();
}

bool NoticePageState::trustsRejectedChain(const QUrl &address, const QStringList &chainPem) const
{
    QList<QSslCertificate> chain;
    // Text that holds no PEM certificate adds nothing, so the chain can be shorter than the list
    // or empty.
    for (const QString &pem : chainPem)
        chain += QSslCertificate::fromData(pem.toLatin1(), QSsl::Pem);
    return isTrustedLoopbackCertificate(address, chain);
}

bool NoticePageState::allowsNavigation(const QUrl &target, bool topFrame, bool clickedLink)
{
    switch (decideNoticeNavigation(m_pageAddress, target, topFrame, clickedLink)) {
    case NoticeNavigation::allow:
        return true;
    case NoticeNavigation::openExternally:
        // The embedded view stays where it is, hence false, whether or not the browser opened.
        openInMemberBrowser(target);
        return false;
    case NoticeNavigation::refuse:
        break;
    }
    // Only the scheme is logged, which keeps the full address out of the log.
    qCInfo(lcAccount) << "notice page navigation refused, scheme" << target.scheme();
    return false;
}

void NoticePageState::openInMemberBrowser(const QUrl &target)
{
    // The opening is tried first in any case; without a notifier a failure passes silently.
    if (openUrlExternally(target) || !m_notifier)
        return;
    m_notifier->showToast(u"링크를 브라우저에서 열지 못했습니다.|잠시 후 다시 시도해 주세요."_qs);
}

void NoticePageState::setPageAddress(const QUrl &address)
{
    if (address == m_pageAddress)
        return;
    m_pageAddress = address;
    // Before either path is ready the address is only stored, and embeddedViewCreated or the
    // fallback picks it up later.
    if (m_htmlFallback)
        startHtmlLoad();
    else if (m_webReady)
        loadInEmbeddedView();
    Q_EMIT changed();
}

void NoticePageState::loadInEmbeddedView()
{
    m_webAddress = noticePageAddress(m_pageAddress);
}

void NoticePageState::startHtmlLoad()
{
    m_htmlLoading = true;
    Q_EMIT changed();
    // The task gets its own copies of the generation and the address, so a later change of address
    // does not alter a fetch under way.
    runDetached(loadHtml(this, ++m_htmlGeneration, m_pageAddress), lcAccount, "notice page fetch");
}

QCoro::Task<> NoticePageState::loadHtml(QPointer<NoticePageState> self, quint64 generation,
                                        QUrl page)
{
    const QString html = co_await loadNoticeHtml(std::move(page), noticeFetchDeadline);
    // Only the newest fetch may write. If fetch 1 returns after fetch 2 was started, the counter
    // stands at 2, the old HTML is dropped and the loading flag stays on until fetch 2 is done.
    if (!self || self->m_htmlGeneration != generation)
        co_return;
    self->m_htmlBody = html;
    self->m_htmlLoading = false;
    Q_EMIT self->changed();
}

} // namespace kavnir
