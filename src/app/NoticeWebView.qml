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
    // A link to a scheme that some program registered is never handed to the desktop.
    settings.unknownUrlSchemePolicy: WebEngineSettings.DisallowUnknownUrlSchemes
    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.NoCache
    }

    // Pop-up windows are denied: a request nobody opens leaves no window behind.
    onNewWindowRequested: function (request) {}
    // The tab has no address bar: it stays on the service's site, and the page decides
    // nothing about where the view goes.
    onNavigationRequested: function (request) {
        const clicked = request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation
        if (view.page && view.page.allowsNavigation(request.url, request.isMainFrame, clicked))
            request.accept()
        else
            request.reject()
    }
    // Accepted only where the service client itself would trust the certificate.
    onCertificateError: function (error) {
        if (view.page.trustsRejectedChain(error.url, BrowserCertificates.unknownIssuerChain(error)))
            error.acceptCertificate()
        else
            error.rejectCertificate()
    }
    // Two kinds of click are stopped in the page itself, where the navigation check above
    // cannot tell them: a script link runs without any navigation, and a frame's link
    // aimed at the whole page looks like one of the page's own.
    Component.onCompleted: {
        const guard = WebEngine.script()
        guard.name = "kavnir-notice-link-guard"
        guard.sourceCode = view.linkGuardSource
        guard.injectionPoint = WebEngineScript.DocumentCreation
        guard.worldId = WebEngineScript.ApplicationWorld
        guard.runsOnSubFrames = true
        view.userScripts.insert(guard)
    }
    readonly property string linkGuardSource: `(function () {
        var inFrame = window !== window.top;
        function targetOf(link) {
            if (link.target)
                return link.target.toLowerCase();
            var base = document.querySelector('base[target]');
            return base ? base.target.toLowerCase() : '';
        }
        document.addEventListener('click', function (event) {
            var link = event.target instanceof Element
                ? event.target.closest('a[href], area[href]') : null;
            if (!link)
                return;
            var script = /^\\s*javascript:/i.test(link.getAttribute('href'));
            var upward = inFrame && (targetOf(link) === '_top' || targetOf(link) === '_parent');
            if (script || upward)
                event.preventDefault();
        }, true);
    })();`

    onRenderProcessTerminated: function (status, exitCode) {
        if (view.page)
            view.page.embeddedViewFailed()
    }
}
