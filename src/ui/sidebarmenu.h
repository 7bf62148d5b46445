#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace kavnir {

// One entry of the sidebar menu: the tab it opens, its label and its icon glyph. The
// staff entry comes after a divider.
struct SidebarMenuItem
{
    int tab = 0;
    QString label;
    QString icon;
    bool dividerBefore = false;

    friend bool operator==(const SidebarMenuItem &, const SidebarMenuItem &) = default;
};

// The entries in their order of display. The LOG tab sits before support although its
// tab index is the higher one; the sixth entry exists only for staff.
QList<SidebarMenuItem> sidebarMenuItems(bool staff, const QString &staffLabel);

// The same, as maps with "tab", "label", "icon" and "dividerBefore" for the sidebar.
QVariantList sidebarMenuModel(bool staff, const QString &staffLabel);

} // namespace kavnir
