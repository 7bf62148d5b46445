#include "controller/noticebinding.h"

#include "account/noticepage.h"
#include "service/serviceendpoint.h"

namespace kavnir {

NoticeBinding::NoticeBinding(QObject *parent)
    : QObject(parent)
    , m_notices(buildNoticesPage())
    , m_features(buildFeaturesPage())
{}

NoticePageState *NoticeBinding::buildNoticesPage()
{
    return new NoticePageState(noticesPageUrl(serviceHostUrl()), this);
}

NoticePageState *NoticeBinding::buildFeaturesPage()
{
    return new NoticePageState(featuresPageUrl(serviceHostUrl()), this);
}

} // namespace kavnir
