#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The launcher's pages by name, for the C++ that switches them and the QML that shows
// them alike.
namespace LauncherView {
Q_NAMESPACE
QML_ELEMENT

// The remote-access tab's stack.
enum Page
{
    Login,
    Lobby,
    Connection
};
Q_ENUM_NS(Page)

// What fills the window under the title bar.
enum SpectatingPage
{
    Workspace,
    Watch
};
Q_ENUM_NS(SpectatingPage)

// The workspace's tabs; the sidebar lists them in an order of its own.
enum Tab
{
    RemoteAccessTab,
    NoticesTab,
    FeaturesTab,
    SupportTab,
    SessionLogTab,
    StaffTab
};
Q_ENUM_NS(Tab)

} // namespace LauncherView

} // namespace kavnir
