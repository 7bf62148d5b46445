import QtQuick
import Kavnir
// Before the browser's own module: it sets up what the browser needs at its start.
import Kavnir.Browser
import QtWebEngine

// The embedded browser of one notice tab. Loaded on its own, after the first frame, so
// neither the browser's module nor its processes hold the window back.
WebEngineView {
    id: view

    property NoticePageState page

    backgroundColor: Theme.background
    url: page ? page.webAddress : ""
    settings.javascriptCanOpenWindows: false
    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.NoCache
    }

    // Pop-up windows are denied: a request nobody opens leaves no window behind.
    onNewWindowRequested: function (request) {}
    // Accepted only where the service client itself would trust the certificate.
    onCertificateError: function (error) {
        if (view.page.trustsRejectedChain(error.url, BrowserCertificates.unknownIssuerChain(error)))
            error.acceptCertificate()
        else
            error.rejectCertificate()
    }
    onRenderProcessTerminated: function (status, exitCode) {
        view.page.embeddedViewFailed()
    }
}
