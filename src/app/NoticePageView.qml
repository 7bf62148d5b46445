import QtQuick
import QtQuick.Controls
import Kavnir

// One notice tab: the page in the embedded browser, or, when the browser cannot be set
// up, the page's HTML fetched and drawn here.
Rectangle {
    id: root

    required property NoticePageState page
    required property bool firstFrameDrawn
    // The page's own key; the browser and the HTML view carry it with a suffix.
    required property string viewKey

    color: Theme.background
    clip: true

    function startWhenDrawn() {
        if (root.firstFrameDrawn)
            root.page.start()
    }
    onFirstFrameDrawnChanged: startWhenDrawn()
    Component.onCompleted: startWhenDrawn()

    Loader {
        id: browser
        objectName: root.viewKey + "-web"
        anchors.fill: parent
        active: root.page.webActive
        visible: root.page.webReady
        source: active ? "NoticeWebView.qml" : ""
        // Told on the next turn: the answer changes what `active` reads, which is being
        // set right now.
        onStatusChanged: {
            if (status === Loader.Ready) {
                item.page = root.page
                root.page.watchEmbeddedView(item)
                Qt.callLater(root.page.embeddedViewCreated)
            } else if (status === Loader.Error) {
                Qt.callLater(root.page.embeddedViewFailed)
            }
        }
    }

    ProgressRing {
        anchors.centerIn: parent
        size: 36
        lineWidth: 3.5
        color: Theme.accent
        visible: root.page.htmlFallback ? root.page.htmlLoading : !root.page.webReady
    }

    // Made only for a page that fell back, so a page in the browser carries none of it.
    Loader {
        anchors.fill: parent
        anchors.margins: 18
        active: root.page.htmlFallback
        visible: root.page.htmlFallback && !root.page.htmlLoading
        sourceComponent: Component {
            ThemedScrollView {
                id: fallback

                Text {
                    objectName: root.viewKey + "-html"
                    width: fallback.availableWidth
                    text: root.page.htmlBody
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }
}
