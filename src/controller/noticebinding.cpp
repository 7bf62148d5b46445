/*
 * Builds the notices and features pages from the service host address, owns them as child objects
 * and gives both the same notifier.
 */
#include "controller/noticebinding.h"

#include "account/noticepage.h"
#include "controller/notifier.h"
#include "service/serviceendpoint.h"

namespace kavnir {

NoticeBinding::NoticeBinding(QObject *parent)
    : QObject(parent)
    , m_notices(buildNoticesPage())
    , m_features(buildFeaturesPage())
{}

void NoticeBinding::setNotifier(Notifier *notifier)
{
    if (m_notifier == notifier)
        return;
    // Held as a QPointer, it turns null by itself if the notifier is destroyed, without changed
    // being emitted.
    m_notifier = notifier;
    m_notices->setNotifier(notifier);
    m_features->setNotifier(notifier);
    Q_EMIT changed();
}

NoticePageState *NoticeBinding::buildNoticesPage()
{
    return new NoticePageState(noticesPageUrl(serviceHostUrl()), this);
}

NoticePageState *NoticeBinding::buildFeaturesPage()
{
    return new NoticePageState(featuresPageUrl(serviceHostUrl()), this);
}

} // namespace kavnir
