/*
 * Turns a step index into the names, label and rows of the connection trace. The index is clamped
 * before it picks any of them, so a step of -1 shows as the first and 9 as the last.
 */
#include "ui/connectiontrace.h"

#include <QStringList>

#include <algorithm>

namespace kavnir {

int clampConnectionStep(int stepIndex)
{
    return std::clamp(stepIndex, 0, connectionStepCount - 1);
}

QString connectionStepName(int stepIndex)
{
    // Needs a name for every step: the clamp goes by connectionStepCount, not by this list's
    // length, and at() must not be given an index past the end.
    static const QStringList names{u"대상PC 검색"_qs, u"서버 연결"_qs, u"앱 실행 요청"_qs,
                                   u"스트리밍 협상"_qs, u"스트리밍 시작"_qs};
    return names.at(clampConnectionStep(stepIndex));
}

QString connectionStepLabel(int stepIndex)
{
    return u"STEP "_qs + QString::number(clampConnectionStep(stepIndex) + 1) + u" / "_qs +
           QString::number(connectionStepCount);
}

QList<ConnectionTraceRow> buildConnectionTrace(int stepIndex, ConnectionProgressState state,
                                               bool connected)
{
    const int step = clampConnectionStep(stepIndex);
    QList<ConnectionTraceRow> rows;
    for (int j = 0; j < connectionStepCount; ++j) {
        ConnectionTraceRow row;
        row.name = connectionStepName(j);
        // With step 2 in progress, rows 0 and 1 are done, row 2 is now and the rest wait. In any
        // other state row 2 waits too, unless connected makes all rows done.
        if (connected || j < step) {
            row.status = TraceRowStatus::done;
            row.mark = u"✓"_qs;
            row.word = u"DONE"_qs;
        } else {
            const bool current = state == ConnectionProgressState::Progress && j == step;
            row.status = current ? TraceRowStatus::now : TraceRowStatus::wait;
            row.mark = QString::number(j + 1);
            row.word = current ? u"NOW"_qs : u"WAIT"_qs;
        }
        rows.append(row);
    }
    return rows;
}

} // namespace kavnir
