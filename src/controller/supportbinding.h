#pragma once

#include "account/barmessage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace kavnir {

class Notifier;

// The support tab: the counsellors' contacts, the homepage opened in the member's choice
// of browser, and the remote-support program started for a counsellor.
class SupportBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavnir::Notifier *notifier READ notifier WRITE setNotifier NOTIFY changed)
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
    Q_PROPERTY(QString homepageAddress READ homepageAddress CONSTANT)
    Q_PROPERTY(bool remoteSupportStarting READ isRemoteSupportStarting NOTIFY changed)
    Q_PROPERTY(kavnir::BarMessage *barMessage READ barMessage CONSTANT)

public:
    explicit SupportBinding(QObject *parent = nullptr);

    Notifier *notifier() const { return m_notifier; }
    void setNotifier(Notifier *notifier);
    QString supportPhone() const;
    QString homepageAddress() const;
    bool isRemoteSupportStarting() const { return m_remoteSupportStarting; }
    BarMessage *barMessage() { return &m_barMessage; }

    // The browser dialog's choices: "chrome" or "edge".
    Q_INVOKABLE void openHomepageInBrowser(const QString &browser);
    Q_INVOKABLE void copyHomepageAddress();
    Q_INVOKABLE void launchRemoteSupport();
    Q_INVOKABLE void openRemoteSupportVendorPage();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> launchRemoteSupportSteps(QPointer<SupportBinding> self);
    void showToast(const QString &text, std::chrono::milliseconds duration);

    QPointer<Notifier> m_notifier;
    bool m_remoteSupportStarting = false;
    BarMessage m_barMessage;
};

} // namespace kavnir
