#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavnir {

// The download dialog's live state, which its QML binds to: the update flow reports into
// it, the dialog only draws it.
class InstallerDownloadProgress : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the update flow")
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool started READ started NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The received share from 0 to 1; meaningful only when not indeterminate.
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    // Whether the manual-download button shows.
    Q_PROPERTY(bool manualDownloadOffered READ failed NOTIFY changed)

public:
    explicit InstallerDownloadProgress(QString versionText, QObject *parent = nullptr);

    QString versionText() const { return m_versionText; }
    bool started() const { return m_started; }
    bool failed() const { return m_failureMessage.has_value(); }
    double fraction() const;
    bool indeterminate() const;
    QString statusText() const;
    QString progressText() const;
    qint64 received() const { return m_received; }
    std::optional<qint64> total() const { return m_total; }

    void report(qint64 received, std::optional<qint64> total);
    void fail(const QString &message);

    // The button of a failed download; the flow waits for it.
    Q_INVOKABLE void chooseManualDownload();

Q_SIGNALS:
    void changed();
    void manualDownloadChosen();

private:
    QString m_versionText;
    bool m_started = false;
    qint64 m_received = 0;
    std::optional<qint64> m_total;
    std::optional<QString> m_failureMessage;
};

// "12.3 / 45.6 MB" with a known total above 0, else "12.3 MB 다운로드됨".
QString downloadProgressLine(qint64 received, std::optional<qint64> total);

} // namespace kavnir
