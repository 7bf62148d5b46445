#include "viewkeysearch.h"

#include <QGenericPlugin>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace kavnir::test {

namespace {

QQuickWindow *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
            return quick;
    }
    return nullptr;
}

QQuickItem *shownItem(const QString &viewKey)
{
    QQuickWindow *window = mainWindow();
    if (!window)
        return nullptr;
    QObject *found = findViewKeyInTree(window->contentItem(), viewKey);
    if (!found)
        found = findViewKeyInTree(window, viewKey);
    auto *item = qobject_cast<QQuickItem *>(found);
    return item && item->isVisible() ? item : nullptr;
}

// Clicks the item's centre as a member would, once its positioners have placed it. A
// click into a window makes it the active one, as a desktop's window manager does; a
// virtual display has none.
bool click(QQuickItem *item)
{
    QQuickWindow *window = item->window();
    if (!window->isActive()) {
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, 2000))
            return false;
    }
    for (const QQuickItem *ancestor = item; ancestor; ancestor = ancestor->parentItem()) {
        if (!QQuickTest::qWaitForPolish(ancestor, 2000))
            return false;
    }
    const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

} // namespace

// A test's hand inside a launcher process that runs as a member starts it: loaded as a
// generic input plugin (QT_QPA_GENERIC_PLUGINS=kavnirremotehand:<local server name>), it
// connects to the test and carries out one command a line, answering one line each:
//   shown <view key>            "yes" or "no"
//   click <view key>            "ok", or "missing" when the control is not shown
//   type <view key> <text>      clicks the field and types the text key by key
//   text <view key>             "text" and the control's text, its line breaks as "\n"
// Fields are separated by tabs. Nothing of the launcher's own code knows of it.
class RemoteHand : public QObject
{
public:
    explicit RemoteHand(const QString &serverName)
    {
        // Queued: a command waits with nested event loops, and inside the socket's own
        // notification those leave the X display's events undelivered.
        connect(
            &m_socket, &QLocalSocket::readyRead, this, [this] { readCommands(); },
            Qt::QueuedConnection);
        m_socket.connectToServer(serverName);
    }

private:
    void readCommands()
    {
        // A command's nested wait may deliver the next notification; this loop reads on.
        if (m_reading)
            return;
        const QScopedValueRollback reading(m_reading, true);
        while (m_socket.canReadLine()) {
            const QString line = QString::fromUtf8(m_socket.readLine()).chopped(1);
            m_socket.write(answer(line.split(u'\t')).toUtf8() + '\n');
            m_socket.flush();
        }
    }

    static QString answer(const QStringList &command)
    {
        const QString verb = command.value(0);
        QQuickItem *item = shownItem(command.value(1));
        if (verb == u"shown")
            return item ? u"yes"_qs : u"no"_qs;
        if (!item)
            return u"missing"_qs;
        if (verb == u"click")
            return click(item) ? u"ok"_qs : u"missing"_qs;
        if (verb == u"text") {
            const QString text = item->property("text").toString();
            return u"text\t"_qs + QString(text).replace(u'\n', u"\\n"_qs);
        }
        if (verb == u"type") {
            if (!click(item) || !QTest::qWaitFor([item] { return item->hasActiveFocus(); }, 2000))
                return u"missing"_qs;
            for (const QChar character : command.value(2))
                QTest::keyClick(item->window(), character.toLatin1());
            return u"ok"_qs;
        }
        return u"unknown"_qs;
    }

    QLocalSocket m_socket;
    bool m_reading = false;
};

class RemoteHandPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "remotehand.json")

public:
    QObject *create(const QString &key, const QString &serverName) override
    {
        if (key.compare(u"kavnirremotehand", Qt::CaseInsensitive) != 0)
            return nullptr;
        return new RemoteHand(serverName);
    }
};

} // namespace kavnir::test

#include "remotehandplugin.moc"
