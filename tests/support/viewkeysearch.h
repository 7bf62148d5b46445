#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>

namespace kavnir::test {

// Finds the object with the view key (objectName) under `node`. Items made by repeaters
// and instantiators have a visual parent but no object parent, so the search walks both
// trees.
inline QObject *findViewKeyInTree(QObject *node, const QString &viewKey)
{
    if (node->objectName() == viewKey)
        return node;
    QList<QObject *> next = node->children();
    if (auto *item = qobject_cast<QQuickItem *>(node)) {
        for (QQuickItem *child : item->childItems()) {
            if (!next.contains(child))
                next.append(child);
        }
    }
    for (QObject *child : next) {
        if (QObject *found = findViewKeyInTree(child, viewKey))
            return found;
    }
    return nullptr;
}

} // namespace kavnir::test
