#pragma once

#include "controller/noticepagestate.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

class Notifier;

// The two notice tabs of the main workspace, made with it and kept while it lives.
class NoticeBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavnir::NoticePageState *noticesPage READ noticesPage CONSTANT)
    Q_PROPERTY(kavnir::NoticePageState *featuresPage READ featuresPage CONSTANT)
    // Where the pages tell of a link that the member's browser could not open.
    Q_PROPERTY(kavnir::Notifier *notifier READ notifier WRITE setNotifier NOTIFY changed)

public:
    explicit NoticeBinding(QObject *parent = nullptr);

    NoticePageState *noticesPage() const { return m_notices; }
    NoticePageState *featuresPage() const { return m_features; }
    Notifier *notifier() const { return m_notifier; }
    void setNotifier(Notifier *notifier);

Q_SIGNALS:
    void changed();

private:
    NoticePageState *buildNoticesPage();
    NoticePageState *buildFeaturesPage();

    QPointer<Notifier> m_notifier;
    NoticePageState *m_notices = nullptr;
    NoticePageState *m_features = nullptr;
};

} // namespace kavnir
