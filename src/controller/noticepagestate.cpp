#include "controller/noticepagestate.h"

#include "account/noticepage.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "service/loopbackcertificate.h"
#include "ui/embeddedbrowser.h"

namespace kavnir {

namespace {

// The page fetch has no deadline of the service's; this one only keeps a fetch that
// never ends from holding its coroutine for the whole run.
constexpr std::chrono::seconds noticeFetchDeadline{30};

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
{}

bool NoticePageState::isWebEnvironmentReady()
{
    return webEnvironmentReady;
}

void NoticePageState::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!setUpWebEnvironment()) {
        embeddedViewFailed();
        return;
    }
    Q_EMIT changed();
}

void NoticePageState::embeddedViewCreated()
{
    if (m_htmlFallback || m_browserInitialised)
        return;
    m_browserInitialised = true;
    loadInEmbeddedView();
    m_webReady = true;
    Q_EMIT changed();
}

void NoticePageState::embeddedViewFailed()
{
    if (m_htmlFallback)
        return;
    m_htmlFallback = true;
    m_webReady = false;
    startHtmlLoad();
}

bool NoticePageState::trustsRejectedChain(const QUrl &address, const QStringList &chainPem) const
{
    QList<QSslCertificate> chain;
    for (const QString &pem : chainPem)
        chain += QSslCertificate::fromData(pem.toLatin1(), QSsl::Pem);
    return isTrustedLoopbackCertificate(address, chain);
}

void NoticePageState::setPageAddress(const QUrl &address)
{
    if (address == m_pageAddress)
        return;
    m_pageAddress = address;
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
    runDetached(loadHtml(this, ++m_htmlGeneration, m_pageAddress), lcAccount, "notice page fetch");
}

QCoro::Task<> NoticePageState::loadHtml(QPointer<NoticePageState> self, quint64 generation,
                                        QUrl page)
{
    const QString html = co_await loadNoticeHtml(std::move(page), noticeFetchDeadline);
    if (!self || self->m_htmlGeneration != generation)
        co_return;
    self->m_htmlBody = html;
    self->m_htmlLoading = false;
    Q_EMIT self->changed();
}

} // namespace kavnir
