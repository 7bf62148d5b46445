#pragma once

#include "standinparkhandlers.h"
#include "standinaccountsite.h"
#include "standinhandoffdesk.h"
#include "standininquiryhandler.h"
#include "standinreporthandlers.h"
#include "standinservice.h"
#include "standinstate.h"
#include "standinupdatesite.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir::test {

// The handler sets a test's stand-in serves; an op no set covers is refused, as the
// stand-in refuses any op it has no handler for.
enum class StandinPart
{
    seat = 0x1,         // start, ready, heartbeat and end
    waitQueue = 0x2,    // probe, status and cancel
    reports = 0x4,      // failure and connection-error reports
    watch = 0x8,        // watch_revoke
    updateSite = 0x10,  // version.txt and the installer download
    parking = 0x20,     // park prepare and commit, resume probe and resume
    accountSite = 0x40, // sign-up, the game list and the time-credit files
    inquiries = 0x80,   // home_inquiry_login
    handoffs = 0x100    // the hand-over operations, releases pushed over the control socket
};
Q_DECLARE_FLAGS(StandinParts, StandinPart)
Q_DECLARE_OPERATORS_FOR_FLAGS(StandinParts)

// The in-process stand-in service listening on a free loopback port with the parts a
// test asks for, and the launcher pointed at it through the same environment hooks the
// run script sets. The hooks get their earlier values back when it leaves scope, so no
// later test talks to a service that is gone. Throws when it cannot listen, which fails
// the test instead of letting it talk to nothing.
class StandinFixture : public standin::StandinService
{
public:
    explicit StandinFixture(standin::StandinState state, StandinParts parts = {});
    ~StandinFixture() override;
    StandinFixture(const StandinFixture &) = delete;
    StandinFixture &operator=(const StandinFixture &) = delete;

    // What the report handlers received; none without StandinPart::reports.
    std::shared_ptr<standin::StandinReportBook> reportBook() const { return m_reports; }
    // Owned by the service; none without StandinPart::updateSite.
    standin::StandinUpdateSite *updateSite() const { return m_updateSite; }
    // Owned by the service; none without StandinPart::accountSite.
    standin::StandinAccountSite *accountSite() const { return m_accountSite; }
    // What the inquiry handler recorded; none without StandinPart::inquiries.
    std::shared_ptr<standin::StandinInquiryBook> inquiryBook() const { return m_inquiries; }

    // The service's parked seats; none without StandinPart::parking.
    std::shared_ptr<standin::StandinParkBook> parkBook() const { return m_parkBook; }

    // Owned by the service; none without StandinPart::handoffs.
    standin::StandinHandoffDesk *handoffDesk() const { return m_handoffDesk; }

    // The requests of one op received so far, in order.
    QList<standin::StandinRequest> requestsOf(const QString &op) const;
    // The one seat session the service holds; none while it holds none or several.
    standin::StandinSeatSession *onlySeatSession();

private:
    struct SavedVariable
    {
        const char *name = nullptr;
        std::optional<QByteArray> value;
    };

    void install(StandinParts parts);
    void pointTheLauncherHere();

    QList<SavedVariable> m_saved;
    std::shared_ptr<standin::StandinReportBook> m_reports;
    standin::StandinUpdateSite *m_updateSite = nullptr;
    std::shared_ptr<standin::StandinParkBook> m_parkBook;
    standin::StandinAccountSite *m_accountSite = nullptr;
    std::shared_ptr<standin::StandinInquiryBook> m_inquiries;
    standin::StandinHandoffDesk *m_handoffDesk = nullptr;
};

// One member, "demo1234" with password "demo5678" and 600 minutes, and one free seat
// whose PIN is "4821": what most service flows need and no more.
standin::StandinState oneSeatState();

// The fixture the run script serves the demo launcher with.
standin::StandinState demoState();

} // namespace kavnir::test
