// A reply of the wait-queue service (probe, status, cancel, or a refused seat start), and
// the claim record an offered entry of it would be saved as.

#include "continuity/queueclaimrecord.h"
#include "fuzzsupport.h"
#include "seat/waitqueuereply.h"
#include "service/serviceformaterror.h"

#include <cmath>

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

const QString statusToken = u"Qx7_tokenFromStatus01"_qs;

// Compares without dropping a fraction: a sent 3.5 matches no integer, and a value that is no
// number fails.
bool takenExactly(qint64 taken, const QJsonValue &written)
{
    const std::optional<long double> number = exactNumber(written);
    return number && static_cast<long double>(taken) == *number;
}

// What the claim flow saves before it claims the offer, read back as the next start
// would read it.
void checkClaimRecord(const WaitQueueEntry &entry)
{
    // The values are given by position, so they must keep the order in which the record declares
    // its fields. Token, status, revision, server time, expiry and poll delay come from the entry,
    // the rest are constants. The expiry is dereferenced, so the entry must have one.
    const QueueClaimRecord record{u"member01"_qs,
                                  u"kavnir"_qs,
                                  entry.token,
                                  u"aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1dF"_qs,
                                  queueStatusWireText(entry.status),
                                  entry.revision,
                                  entry.serverTime,
                                  *entry.offerExpiry,
                                  entry.pollDelaySeconds,
                                  QDateTime::fromMSecsSinceEpoch(1'781'000'000'000, Qt::UTC)};
    const std::optional<QueueClaimRecord> read =
        parseQueueClaimRecord(writtenAndRead(queueClaimRecordJson(record)));
    require(read.has_value(), "a claim saved from an offer reads back");
    require(*read == record, "a claim saved from an offer reads back unchanged");
}

// Compares the entry with the "queue" object it was read from, and goes on to the claim record
// only for an offer.
void checkEntry(const WaitQueueEntry &entry, const QJsonObject &reply)
{
    const QJsonObject queue = reply.value(u"queue").toObject();
    require(entry.token.size() >= 16 && entry.token.size() <= 256 &&
                consistsOf(entry.token, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789_-"),
            "a queue token is 16 to 256 of A-Z, a-z, 0-9, '_' and '-'");
    // The revision may be 0, whereas a position, when there is one, must start at 1.
    require(entry.revision >= 0 && takenExactly(entry.revision, queue.value(u"revision")),
            "the revision is the one sent");
    require(!entry.position ||
                (*entry.position > 0 && takenExactly(*entry.position, queue.value(u"position"))),
            "a position is the one sent");
    require(entry.pollDelaySeconds >= 1 && entry.pollDelaySeconds <= 300,
            "the poll delay lies in 1..300 s");
    require(writesBackTheSame(entry.serverTime), "the server time writes back the same");
    require(!entry.offerExpiry || writesBackTheSame(*entry.offerExpiry),
            "the offer expiry writes back the same");
    if (entry.isOffered()) {
        // The expiry is tested first because checkClaimRecord() dereferences it.
        require(entry.offerExpiry.has_value(), "an offer has an expiry");
        checkClaimRecord(entry);
    }
}

} // namespace

// Parses each reply twice, without a fallback token and with statusToken. Whichever token the
// entry ends up with must meet the same format, since it is saved in the claim record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> reply = jsonObject(bytesOf(data, size));
    if (!reply)
        return 0;
    for (const QString &fallback : {QString(), statusToken}) {
        // The handler sits inside the loop, so a reply refused without a fallback token is still
        // tried with one.
        try {
            const WaitQueueReply parsed = parseWaitQueueReply(*reply, fallback);
            if (parsed.entry)
                checkEntry(*parsed.entry, *reply);
        } catch (const ServiceFormatError &) {
            // A refused reply is applied nowhere.
        }
    }
    return 0;
}
