#pragma once

#include "account/updatenoticeport.h"
#include "account/versioninfo.h"

namespace kavnir {

class InstallerDownloadProgress;

// The shell's side of the start-up update: the login gate, the remembered link and the
// download dialog.
class AutoUpdatePort : public UpdateNoticePort
{
    Q_OBJECT

public:
    using UpdateNoticePort::UpdateNoticePort;

    // Lets logins start: the start-up check found nothing newer.
    virtual void clearStartupCheckPending() = 0;
    // The link of the newer version, for a later manual download.
    virtual void rememberDownloadLink(const QString &link) = 0;
    // Shows the modal download dialog bound to `progress` and returns after its first
    // frame, or at once when it cannot be shown. `progress` belongs to the flow and lives
    // until closeDownloadDialog() or until the flow stops because the window is gone. The
    // dialog's manual-download button calls progress->chooseManualDownload().
    virtual QCoro::Task<> openDownloadDialog(VersionInfo info,
                                             InstallerDownloadProgress *progress) = 0;
    // Returns once the open download dialog has drawn what it shows now, or at once when
    // it cannot draw.
    virtual QCoro::Task<> awaitDownloadDialogDrawn() = 0;
    virtual void closeDownloadDialog() = 0;
};

} // namespace kavnir
