#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QStringList>

#include <optional>

namespace kavnir {

// One toast or timed message as the screens draw it.
struct Notification
{
    int id = 0;
    QString title;
    QStringList lines;
    QColor borderColor;
};

// The notes currently on screen, oldest first, so later ones are drawn on top.
class NotificationListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role
    {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        LinesRole,
        BorderColorRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(const Notification &notification);
    // False when no entry has that id (it already went).
    bool remove(int id);
    bool contains(int id) const;
    std::optional<Notification> find(int id) const;
    const QList<Notification> &entries() const { return m_entries; }

Q_SIGNALS:
    void countChanged();

private:
    QList<Notification> m_entries;
};

} // namespace kavnir
