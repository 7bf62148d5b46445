/*
 * Builds the sidebar's entries once as typed items and once as maps made from those items, so both
 * forms share one order and one staff rule.
 */
#include "ui/sidebarmenu.h"

#include "common/launcherview.h"

#include <QVariantMap>

namespace kavnir {

QList<SidebarMenuItem> sidebarMenuItems(bool staff, const QString &staffLabel)
{
    QList<SidebarMenuItem> items{
        {LauncherView::RemoteAccessTab, u"원격 접속"_qs, u"▶"_qs, false},
        {LauncherView::NoticesTab, u"공지사항"_qs, u"■"_qs, false},
        {LauncherView::FeaturesTab, u"주요 기능"_qs, u"◆"_qs, false},
        {LauncherView::SessionLogTab, u"세션 LOG"_qs, u"≡"_qs, false},
        {LauncherView::SupportTab, u"고객지원"_qs, u"●"_qs, false},
    };
    // Appended last, so the order of the other entries is the same for staff and members.
    if (staff)
        items.append({LauncherView::StaffTab, staffLabel, u"▲"_qs, true});
    return items;
}

QVariantList sidebarMenuModel(bool staff, const QString &staffLabel)
{
    QVariantList model;
    for (const SidebarMenuItem &item : sidebarMenuItems(staff, staffLabel)) {
        // The keys are plain strings looked up by name, so renaming one here compiles but leaves
        // its reader with an undefined value.
        model.append(QVariantMap{{u"tab"_qs, item.tab},
                                 {u"label"_qs, item.label},
                                 {u"icon"_qs, item.icon},
                                 {u"dividerBefore"_qs, item.dividerBefore}});
    }
    return model;
}

} // namespace kavnir
