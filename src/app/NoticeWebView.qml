import QtQuick
import QtWebEngine
import Kavnir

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
    onCertificateError: function (error) {
        view.page.answerCertificateError(error)
    }
    onRenderProcessTerminated: function (status, exitCode) {
        view.page.embeddedViewFailed()
    }
}
