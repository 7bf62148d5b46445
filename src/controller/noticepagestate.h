#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <QPointer>

namespace kavnir {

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
    Q_PROPERTY(bool webReady READ isWebReady NOTIFY changed)
    Q_PROPERTY(bool htmlFallback READ isHtmlFallback NOTIFY changed)
    Q_PROPERTY(bool htmlLoading READ isHtmlLoading NOTIFY changed)
    Q_PROPERTY(bool browserInitialised READ isBrowserInitialised NOTIFY changed)
    Q_PROPERTY(QString htmlBody READ htmlBody NOTIFY changed)

public:
    NoticePageState(QUrl pageAddress, QObject *parent);

    QUrl pageAddress() const { return m_pageAddress; }
    QUrl webAddress() const { return m_webAddress; }
    bool isStarted() const { return m_started; }
    bool isWebReady() const { return m_webReady; }
    bool isHtmlFallback() const { return m_htmlFallback; }
    bool isHtmlLoading() const { return m_htmlLoading; }
    bool isBrowserInitialised() const { return m_browserInitialised; }
    QString htmlBody() const { return m_htmlBody; }

    // The start of the view, once the window's first frame is out: the browser's set-up
    // never holds that frame back.
    Q_INVOKABLE void start();
    // The embedded view was made; it is told to load a fresh address of the page.
    Q_INVOKABLE void embeddedViewCreated();
    // The embedded view could not be made or broke down: the page is fetched as HTML.
    Q_INVOKABLE void embeddedViewFailed();
    // Whether a certificate chain (PEM, leaf first) that the browser rejected for its
    // unknown issuer is one the service client itself would trust at that address.
    Q_INVOKABLE bool trustsRejectedChain(const QUrl &address, const QStringList &chainPem) const;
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
