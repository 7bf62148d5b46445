/*
 * Assembles everything the connection screen displays from the current screen state and a few
 * values prepared by the caller. It first chooses the pane and, for three of the four, builds the
 * matching notice and converts it to a variant map. It then derives the progress state and fills
 * the header, status, footnote and trace rows from it, whichever pane was chosen. The wording
 * comes mostly from the pane, notice, trace and lobby helpers, and this code decides which of them
 * apply.
 */
#include "ui/connectionscreenview.h"

#include "engine/failuretexts.h"
#include "ui/connectionpane.h"
#include "ui/connectiontrace.h"
#include "ui/lobbytexts.h"

namespace kavnir {

namespace {

// The view receives the status as a word, not as an enum value, so these strings must match what
// it compares against. An unhandled status reads as "wait".
QString traceStatusName(TraceRowStatus status)
{
    switch (status) {
    case TraceRowStatus::done:
        return u"done"_qs;
    case TraceRowStatus::now:
        return u"now"_qs;
    case TraceRowStatus::wait:
        break;
    }
    return u"wait"_qs;
}

QString accentName(NoticeAccent accent)
{
    switch (accent) {
    case NoticeAccent::green:
        return u"green"_qs;
    case NoticeAccent::orange:
        return u"orange"_qs;
    case NoticeAccent::amber:
        break;
    }
    return u"amber"_qs;
}

} // namespace

// Flattens the notice into string keys. The compiler does not check those keys, so renaming one
// means changing its readers too, and a new field of ConnectionNotice stays invisible to them
// until it is added here.
QVariantMap noticeToVariant(const ConnectionNotice &notice)
{
    QVariantList rows;
    for (const ConnectionNoticeRow &row : notice.rows) {
        rows << QVariantMap{{u"label"_qs, row.label}, {u"value"_qs, row.value}};
    }
    return QVariantMap{{u"accent"_qs, accentName(notice.accent)},
                       {u"caption"_qs, notice.caption},
                       {u"icon"_qs, notice.icon},
                       {u"title"_qs, notice.title},
                       {u"message"_qs, notice.message},
                       {u"rows"_qs, rows},
                       {u"primaryLabel"_qs, notice.primaryLabel},
                       {u"secondaryLabel"_qs, notice.secondaryLabel},
                       {u"parkLabel"_qs, notice.parkLabel},
                       {u"primaryEnabled"_qs, notice.primaryEnabled},
                       {u"secondaryEnabled"_qs, notice.secondaryEnabled},
                       {u"parkEnabled"_qs, notice.parkEnabled},
                       {u"detached"_qs, notice.detached},
                       {u"busy"_qs, notice.busy},
                       {u"orbitActive"_qs, notice.orbitActive}};
}

ConnectionScreenView buildConnectionScreenView(const ConnectionScreenInputs &inputs)
{
    // The pointer is dereferenced at once, so the caller must set inputs.screen and keep it valid
    // during the call.
    const ConnectionScreenState &screen = *inputs.screen;
    ConnectionScreenView view;
    const ConnectionPane pane = chooseConnectionPane(
        {screen.serverEndedNotice, screen.remoteClosedNotice, screen.reassignmentText});
    view.pane = pane;
    switch (pane) {
    case ConnectionPane::ServerEnded:
        // An invalid end time is passed on as no value, which leaves the wording for a missing
        // time to formatLocalDateTime.
        view.notice = noticeToVariant(
            buildServerEndedNotice(formatLocalDateTime(screen.serverEndedTime.isValid()
                                                           ? std::optional(screen.serverEndedTime)
                                                           : std::nullopt),
                                   screen.serverEndedText, screen.serverEndedCode));
        break;
    case ConnectionPane::RemoteScreenClosed:
        view.notice = noticeToVariant(buildRemoteClosedNotice(inputs.remoteClosed));
        break;
    case ConnectionPane::Reassignment:
        // reassignmentText only selects this pane; the number shown comes from
        // reassignmentSeconds.
        view.notice = noticeToVariant(buildReassignmentNotice(screen.reassignmentSeconds));
        break;
    // No notice is built for this pane, so view.notice keeps its default.
    case ConnectionPane::Progress:
        break;
    }

    // Computed apart from the pane: with an error code of 7 the state is Failure, even if a notice
    // covers the progress or connected is still true.
    const ConnectionProgressState state =
        connectionProgressState(screen.errorCode, screen.connected);
    view.state = state;
    const ConnectionHeader header = connectionHeader(state, screen.progressLimitSeconds);
    view.caption = header.caption;
    view.title = header.title;
    view.thirdLine = header.thirdLine;
    view.supportCode = inputs.supportCode;
    // The status label and the footnote share this text, so a member reads the same number in both
    // places: 42 gives "ERROR 42" above and 42 in the footnote.
    const QString supportText = QString::number(inputs.supportCode);
    switch (state) {
    case ConnectionProgressState::Failure:
        view.statusLabel = u"ERROR "_qs + supportText;
        view.statusTitle = inputs.shortLabel;
        view.message = screen.errorMessage;
        break;
    case ConnectionProgressState::Success:
        view.statusLabel = u"STREAM ONLINE"_qs;
        view.statusTitle = u"원격 화면 연결 완료"_qs;
        view.message = screen.statusText;
        break;
    case ConnectionProgressState::Progress:
        view.statusLabel = connectionStepLabel(screen.progressStep);
        view.statusTitle = connectionStepName(screen.progressStep);
        view.message = screen.statusText;
        // Real fractions lie between 0 and 1, so -1 can stand for a bar without a value. Progress
        // and elapsed time are set only in this state and otherwise keep their defaults.
        view.progress =
            connectionProgressFraction(screen.elapsedSeconds, screen.progressLimitSeconds)
                .value_or(-1);
        view.elapsedText = QString::number(screen.elapsedSeconds) + u"s"_qs;
        break;
    }
    view.footnote = connectionFootnote(state, supportText);
    view.inquiryReceived = screen.inquiryReceived;
    // The test reads errorDetail, not the errorMessage shown to the member, so the time sync offer
    // does not depend on the displayed wording.
    view.showTimeSync =
        state == ConnectionProgressState::Failure && mentionsInvalidTimeWindow(screen.errorDetail);
    // The rows use the same state as the header, so the trace and the texts describe the same
    // moment.
    for (const ConnectionTraceRow &row :
         buildConnectionTrace(screen.progressStep, state, screen.connected)) {
        view.traceRows << QVariantMap{{u"mark"_qs, row.mark},
                                      {u"name"_qs, row.name},
                                      {u"status"_qs, traceStatusName(row.status)},
                                      {u"word"_qs, row.word}};
    }
    return view;
}

} // namespace kavnir
