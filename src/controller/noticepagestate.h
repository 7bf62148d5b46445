#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <QPointer>

namespace kavnir {

class Notifier;

// One notice tab's page: shown by the embedded browser, or, when that cannot be set up,
// fetched here and shown as HTML. The view draws what this holds; the browser view itself
// lives in the QML and reports back whether it came up.
class NoticePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the notice binding")
    Q_PROPERTY(QUrl pageAddress READ pageAddress NOTIFY changed)
    Q_PROPERTY(QUrl webAddress READ webAddress NOTIFY changed)
    Q_PROPERTY(bool started READ isStarted NOTIFY changed)
    // Whether the embedded view is to exist now: started, not fallen back, and the
    // program is not on its way out.
    Q_PROPERTY(bool webActive READ isWebActive NOTIFY changed)
    Q_PROPERTY(bool webReady READ isWebReady NOTIFY changed)
    Q_PROPERTY(bool htmlFallback READ isHtmlFallback NOTIFY changed)
    Q_PROPERTY(bool htmlLoading READ isHtmlLoading NOTIFY changed)
    Q_PROPERTY(bool browserInitialised READ isBrowserInitialised NOTIFY changed)
    Q_PROPERTY(QString htmlBody READ htmlBody NOTIFY changed)

public:
    NoticePageState(QUrl pageAddress, QObject *parent);

    // Where a link that the member's browser could not open is told.
    void setNotifier(Notifier *notifier) { m_notifier = notifier; }

    QUrl pageAddress() const { return m_pageAddress; }
    QUrl webAddress() const { return m_webAddress; }
    bool isStarted() const { return m_started; }
    bool isWebActive() const;
    bool isWebReady() const { return m_webReady; }
    bool isHtmlFallback() const { return m_htmlFallback; }
    bool isHtmlLoading() const { return m_htmlLoading; }
    bool isBrowserInitialised() const { return m_browserInitialised; }
    QString htmlBody() const { return m_htmlBody; }

    // The start of the view, once the window's first frame is out: the browser's set-up
    // never holds that frame back.
    Q_INVOKABLE void start();
    // The embedded view was made; the program's exit waits until it is gone.
    Q_INVOKABLE void watchEmbeddedView(QObject *view);
    // The embedded view was made; it is told to load a fresh address of the page.
    Q_INVOKABLE void embeddedViewCreated();
    // The embedded view could not be made or broke down: the page is fetched as HTML.
    Q_INVOKABLE void embeddedViewFailed();
    // Whether a certificate chain (PEM, leaf first) that the browser rejected for its
    // unknown issuer is one the service client itself would trust at that address.
    Q_INVOKABLE bool trustsRejectedChain(const QUrl &address, const QStringList &chainPem) const;
    // The embedded view asks before it goes anywhere: true lets it go. A clicked https
    // link to another site goes to the member's browser instead, with a toast when that
    // fails; anything else away from the service's site is refused.
    Q_INVOKABLE bool allowsNavigation(const QUrl &target, bool topFrame, bool clickedLink);
    // A new address for the page; the same one changes nothing.
    void setPageAddress(const QUrl &address);

    // Whether the environment of the embedded browser was set up in this run.
    static bool isWebEnvironmentReady();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> loadHtml(QPointer<NoticePageState> self, quint64 generation, QUrl page);
    void startHtmlLoad();
    void loadInEmbeddedView();
    void openInMemberBrowser(const QUrl &target);

    QPointer<Notifier> m_notifier;
    QUrl m_pageAddress;
    QUrl m_webAddress;
    bool m_started = false;
    bool m_webReady = false;
    bool m_htmlFallback = false;
    bool m_htmlLoading = true;
    bool m_browserInitialised = false;
    QString m_htmlBody;
    quint64 m_htmlGeneration = 0;
};

} // namespace kavnir
