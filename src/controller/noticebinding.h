#pragma once

#include "controller/noticepagestate.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The two notice tabs of the main workspace, made with it and kept while it lives.
class NoticeBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavnir::NoticePageState *noticesPage READ noticesPage CONSTANT)
    Q_PROPERTY(kavnir::NoticePageState *featuresPage READ featuresPage CONSTANT)

public:
    explicit NoticeBinding(QObject *parent = nullptr);

    NoticePageState *noticesPage() const { return m_notices; }
    NoticePageState *featuresPage() const { return m_features; }

private:
    NoticePageState *buildNoticesPage();
    NoticePageState *buildFeaturesPage();

    NoticePageState *m_notices = nullptr;
    NoticePageState *m_features = nullptr;
};

} // namespace kavnir
