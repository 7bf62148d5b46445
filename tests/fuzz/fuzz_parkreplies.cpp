// The replies of `park_prepare`, `park_commit`, `resume_probe` and `resume`, and the
// parked-session ticket each one would be saved into.

#include "common/launchererror.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/parkreplies.h"
#include "fuzzsupport.h"
#include "service/serviceformaterror.h"

#include <cmath>

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

using State = ParkedSessionTicketState;

const QString deviceId = u"dEv1ce_Id-0123456789abcdefghijKLMNOP"_qs;
const QString resumeToken = QString(64, u'a');

// Builds the complete ticket that the checks copy from, overriding just the fields a reply
// supplies. Its texts and numbers are constants, so a failed check points to the values taken from
// the reply.
ParkedSessionTicket parkedTicket()
{
    ParkedSessionTicket ticket;
    ticket.state = State::parked;
    ticket.userId = u"member01"_qs;
    ticket.sessionKey = u"3f2a9c4e-8b1d-4e6f-a7c2-5d9e0b4f1a36"_qs;
    ticket.intentId = u"7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f"_qs;
    ticket.resumeToken = resumeToken;
    ticket.deviceId = deviceId;
    ticket.prepareEventKey = u"prepareKey-0123456789abcdefghij"_qs;
    ticket.commitEventKey = u"commitKey-0123456789abcdefghijk"_qs;
    ticket.ownerToken = QString(64, u'b');
    ticket.ownerGeneration = 3;
    ticket.gameMode = 11;
    // A fixed instant instead of the current time keeps a run repeatable for the same input.
    ticket.expiresAt = QDateTime::fromMSecsSinceEpoch(1'781'000'000'000, Qt::UTC);
    return ticket;
}

// The copy a flow saves after the reply, read back as the next start reads it.
void checkSaved(const ParkedSessionTicket &ticket)
{
    // Validity is required before the round trip, so a ticket that is invalid is told apart from
    // one that is changed by writing and reading.
    require(isParkedTicketValid(ticket), "a ticket made from an accepted reply is valid");
    const std::optional<ParkedSessionTicket> read =
        parseParkedTicket(writtenAndRead(parkedTicketToJson(ticket)));
    require(read.has_value() && *read == ticket, "a saved ticket reads back unchanged");
}

void checkExpiry(const std::optional<QDateTime> &expiresAt)
{
    require(!expiresAt || writesBackTheSame(*expiresAt), "an expiry writes back the same");
}

void checkPrepare(const QJsonObject &reply)
{
    const ParkPrepareResult prepare = readParkPrepareReply(reply, resumeToken);
    // The expiry is checked before the early return, so one that comes with a refused reply is
    // covered too.
    checkExpiry(prepare.expiresAt);
    if (!prepare.ok || !prepare.expiresAt)
        return;
    require(prepare.intentId.size() == 36 && consistsOf(prepare.intentId, "0123456789abcdef-"),
            "an intent id is 36 of 0-9, a-f and '-'");
    // The draft starts without an intent id, so the one in the prepared copy comes from the reply
    // and not from the constant in parkedTicket().
    ParkedSessionTicket draft = parkedTicket();
    draft.state = State::draft;
    draft.intentId.clear();
    checkSaved(copyParkedTicket(draft, State::prepared,
                                {.intentId = prepare.intentId, .expiresAt = prepare.expiresAt}));
}

void checkResume(const QJsonObject &reply)
{
    // The reader updates this session while it parses, and the schema, generation, key and owner
    // token are read back from it below.
    ServiceSession session =
        initServiceSession(u"member01"_qs, u"secret"_qs, deviceId, 3, 11, 7, QString(64, u'b'));
    const ResumeResult resume = readResumeReply(session, reply, u"resumeKey-0123456789abcdef"_qs);
    checkExpiry(resume.expiresAt);
    // This holds for refused replies too, as it stands before the test of resume.ok. The upper
    // bound is 2,147,483,648, one more than a signed 32-bit int can hold.
    require(!resume.remainingMinutes ||
                (*resume.remainingMinutes >= 0 && *resume.remainingMinutes <= 2'147'483'648LL),
            "remaining minutes lie in 0..2^31");
    if (!resume.ok)
        return;
    const std::optional<long double> schema = exactNumber(reply.value(u"paid_park_schema"));
    // A sent 2.7 must give 2, and a reply without a number must give 1.
    require(schema ? session.paidParkSchema == std::trunc(*schema) : session.paidParkSchema == 1,
            "the paid-park schema is the one sent, 1 when none is");
    const std::optional<long double> generation =
        exactNumber(reply.value(u"client_owner_generation"));
    // The fraction is dropped before the comparison with 1: 5 gives 5 and 1.5 gives 1, but 0.9
    // becomes 0 and leaves the generation at 3.
    require(generation && std::trunc(*generation) >= 1
                ? session.ownerGeneration == std::trunc(*generation)
                : session.ownerGeneration == 3,
            "the owner generation is the one sent when above 0");
    // The resuming copy carries the rotated token in place of the old one, together with the same
    // event key that was handed to readResumeReply().
    checkSaved(copyParkedTicket(parkedTicket(), State::resuming,
                                {.sessionKey = session.sessionKey.value_or(QString()),
                                 .resumeToken = resume.rotatedResumeToken,
                                 .resumeEventKey = u"resumeKey-0123456789abcdef"_qs,
                                 .ownerToken = session.ownerToken,
                                 .ownerGeneration = session.ownerGeneration,
                                 .expiresAt = resume.expiresAt}));
}

// A reply whose expiry lies past any instant, or whose seat or numbers do not parse, is
// malformed: the caller counts it as failed.
template<typename Read>
void readGuarded(Read read)
{
    // Three exception types count as a refusal of the reply. Any other type passes through and
    // ends the run.
    try {
        read();
    } catch (const ServiceFormatError &) {
    } catch (const FormatError &) {
    } catch (const InvalidArgumentError &) {
    }
}

} // namespace

// Gives the same object to all four readers, whichever reply it resembles. Each reader has its own
// guard, so a refusal by one does not keep the later ones from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> reply = jsonObject(bytesOf(data, size));
    if (!reply)
        return 0;
    readGuarded([&] { checkPrepare(*reply); });
    readGuarded([&] {
        const ParkCommitResult commit = readParkCommitReply(*reply);
        checkExpiry(commit.expiresAt);
        // A commit without an expiry makes no ticket here, as there would be no new value to save.
        if (commit.ok && commit.expiresAt)
            checkSaved(
                copyParkedTicket(parkedTicket(), State::parked, {.expiresAt = commit.expiresAt}));
    });
    readGuarded([&] {
        const ResumeProbeResult probe = readResumeProbeReply(*reply);
        checkExpiry(probe.expiresAt);
        // An available session is saved as parked again, with only the expiry replaced by the
        // probe's.
        if (probe.available && probe.expiresAt)
            checkSaved(
                copyParkedTicket(parkedTicket(), State::parked, {.expiresAt = probe.expiresAt}));
    });
    readGuarded([&] { checkResume(*reply); });
    return 0;
}
