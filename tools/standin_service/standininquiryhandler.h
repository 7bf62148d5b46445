#pragma once

#include "standinrequest.h"

#include <QList>
#include <QSet>

#include <memory>

namespace kavnir::standin {

class StandinService;

// The customer inquiries `home_inquiry_login` recorded, in the order they arrived.
class StandinInquiryBook
{
public:
    const QList<StandinRequest> &inquiries() const { return m_inquiries; }
    // Records an inquiry once; a repeat of its event_key answers whether it was known.
    bool record(const StandinRequest &request);

    // While false the service answers `ok` true but `recorded` false.
    bool recording = true;

private:
    QList<StandinRequest> m_inquiries;
    QSet<QString> m_eventKeys;
};

// Answers `home_inquiry_login` for a member whose password checked out; an inquiry
// without a known category, a support code of 4000..5999 or a question is refused.
std::shared_ptr<StandinInquiryBook> installInquiryHandler(StandinService &service);

} // namespace kavnir::standin
