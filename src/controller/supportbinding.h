#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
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
    Q_PROPERTY(QString barMessage READ barMessage NOTIFY changed)

public:
    explicit SupportBinding(QObject *parent = nullptr);

    Notifier *notifier() const { return m_notifier; }
    void setNotifier(Notifier *notifier);
    QString supportPhone() const;
    QString homepageAddress() const;
    bool isRemoteSupportStarting() const { return m_remoteSupportStarting; }
    QString barMessage() const { return m_barMessage; }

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
    void showBarMessage(const QString &text, std::chrono::milliseconds duration);

    QPointer<Notifier> m_notifier;
    bool m_remoteSupportStarting = false;
    QString m_barMessage;
    QTimer m_barTimer;
};

} // namespace kavnir
