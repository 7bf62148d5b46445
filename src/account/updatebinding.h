#pragma once

#include "account/autoupdateport.h"
#include "account/installerdownloadprogress.h"
#include "account/logincollaborators.h"
#include "account/publishedversioncheck.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QWindow>

#include <functional>
#include <optional>

namespace kavnir {

class MemberLogin;
class ShellPort;

// The shell's side of the version check and the self-update: the update notice and the
// download dialog that the screens draw, the login gate, and the way out of the program.
// It keeps the one version check that the start-up update and every login share.
class UpdateBinding : public AutoUpdatePort, public PublishedVersionGate
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool noticeOpen READ noticeOpen NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeButton READ noticeButton NOTIFY noticeChanged)
    Q_PROPERTY(bool downloadDialogOpen READ downloadDialogOpen NOTIFY downloadChanged)
    Q_PROPERTY(kavnir::InstallerDownloadProgress *download READ download NOTIFY downloadChanged)

public:
    using ExitHandler = std::function<void(int code)>;

    // `window` gives the main window while it stands.
    UpdateBinding(ShellPort &shell, MemberLogin &login, std::function<QWindow *()> window,
                  QObject *parent);

    bool noticeOpen() const { return m_notice.has_value(); }
    QString noticeTitle() const { return m_notice ? m_notice->title : QString(); }
    QString noticeText() const { return m_notice ? m_notice->text : QString(); }
    QString noticeButton() const { return m_notice ? m_notice->button : QString(); }
    bool downloadDialogOpen() const { return m_download != nullptr; }
    InstallerDownloadProgress *download() const { return m_download; }

    // The notice's one button, the only way to close it.
    Q_INVOKABLE void closeNotice();

    // Runs the start-up update check on its own; its failure is logged.
    void startStartupCheck();
    // The login's check: the published version text when it is newer than this build.
    QCoro::Task<std::optional<QString>> newerPublishedVersion() override;
    // The login found a newer version: the notice, the homepage and the exit.
    void runUpdateRequired();
    void runUpdateRequired(const QString &) override { runUpdateRequired(); }

    // Ends the program once the window is gone; the program's way out unless replaced.
    void setExitHandler(ExitHandler handler);

    // AutoUpdatePort.
    bool hasWindow() const override;
    bool isExiting() const override;
    QCoro::Task<> showUpdateNotice(QString title, QString text, QString button) override;
    void markExiting() override;
    void destroyWindowAndExit(int code) override;
    void clearStartupCheckPending() override;
    void rememberDownloadLink(const QString &link) override;
    QCoro::Task<> openDownloadDialog(VersionInfo info,
                                     InstallerDownloadProgress *progress) override;
    QCoro::Task<> awaitDownloadDialogDrawn() override;
    void closeDownloadDialog() override;

Q_SIGNALS:
    void noticeChanged();
    void downloadChanged();

private:
    struct Notice
    {
        QString title;
        QString text;
        QString button;
        quint64 generation = 0;
    };

    ShellPort &m_shell;
    MemberLogin &m_login;
    std::function<QWindow *()> m_window;
    PublishedVersionCheck m_check;
    std::optional<Notice> m_notice;
    quint64 m_noticeGeneration = 0;
    QPointer<InstallerDownloadProgress> m_download;
    QString m_downloadLink;
    bool m_windowDestroyed = false;
    ExitHandler m_exitHandler;
    std::optional<QCoro::Task<>> m_startupCheck;
    std::optional<QCoro::Task<>> m_updateRequired;
};

} // namespace kavnir
