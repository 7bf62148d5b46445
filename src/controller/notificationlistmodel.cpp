/*
 * Stores notes in the order they were appended and serves them to views as a flat, one-column
 * list. Every insertion or removal is wrapped in the begin and end calls that attached views
 * depend on, and countChanged goes out only after the row change is complete. Lookups by id scan
 * from the oldest entry.
 */
#include "controller/notificationlistmodel.h"

namespace kavnir {

int NotificationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant NotificationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Notification &entry = m_entries.at(index.row());
    switch (role) {
    case IdRole:
        return entry.id;
    case TitleRole:
        return entry.title;
    case LinesRole:
        return entry.lines;
    case BorderColorRole:
        return entry.borderColor;
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    return {{IdRole, "noteId"},
            {TitleRole, "title"},
            {LinesRole, "lines"},
            {BorderColorRole, "borderColor"}};
}

void NotificationListModel::append(const Notification &notification)
{
    const int row = int(m_entries.size());
    // The range is inclusive and named before the list grows: with two entries the new row is 2,
    // passed as both first and last.
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(notification);
    endInsertRows();
    Q_EMIT countChanged();
}

bool NotificationListModel::remove(int id)
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).id != id)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_entries.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
        // Returning here keeps the loop from going on with shifted row numbers.
        return true;
    }
    return false;
}

bool NotificationListModel::contains(int id) const
{
    return find(id).has_value();
}

std::optional<Notification> NotificationListModel::find(int id) const
{
    for (const Notification &entry : m_entries) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

} // namespace kavnir
