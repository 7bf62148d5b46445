/*
 * Turns a preset name into the list of step lines that the scenario player runs. Each known name
 * begins with the same start-up steps. The failure presets then add their own steps and hang,
 * while the one where the member closes the window goes on to serve viewer commands. The steps are
 * plain text, so nothing here checks their verbs or file names.
 */
#include "scenariopresets.h"

namespace kavnir::standin {

namespace {

const QStringList startUp{u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"write zzzstart.txt started"_qs,
                          u"sleep 100"_qs};

} // namespace

QStringList scenarioPreset(const QString &name)
{
    if (name == u"member-closes-window") {
        // A healthy picture until the test drops the cue file, then the member closes the
        // remote window.
        return startUp + QStringList{u"out KAVNIR_EVENT:FIRST_FRAME"_qs,
                                     u"append stremlog.txt first frame shown\\n"_qs,
                                     u"sleep 200"_qs,
                                     u"out KAVNIR_EVENT:VISUAL_OK|0|picture confirmed"_qs,
                                     u"write success.txt ok"_qs,
                                     u"await-file standin_close_window.txt"_qs,
                                     u"close-window"_qs,
                                     u"serve"_qs};
    }
    QStringList failure;
    if (name == u"black-screen") {
        failure = {u"out KAVNIR_EVENT:FIRST_FRAME"_qs, u"sleep 100"_qs,
                   u"write black_screen.txt black frames for 10 s"_qs};
    } else if (name == u"display-capture") {
        failure = {u"out KAVNIR_EVENT:ERROR|4002|display capture failed: DXGI output lost"_qs};
    } else if (name == u"error-file") {
        // The doubled backslash leaves the two characters \n in the step's text, which the write
        // step turns into line ends, so error.txt gets two lines.
        failure = {u"write error.txt engine start failed\\nCODE=4050 stream init: decoder "
                   u"unavailable ml=-101\\n"_qs};
    } else if (name == u"owner-ack-timeout") {
        failure = {u"out KAVNIR_EVENT:ERROR|4096|소유자 결합 응답이 없습니다"_qs};
    } else if (name == u"gfe-tagged-failure") {
        failure = {u"out KAVNIR_EVENT:ERROR|4301|no video within the limit [KAVNIR_ERROR_V2 "
                   u"code_schema=2 support_code_v2=466 reason_code=GFE_FIRST_FRAME_TIMEOUT "
                   u"engine_stage=7]"_qs};
    } else {
        // Returning before the join below keeps the list empty for an unknown name, instead of
        // start-up steps followed by a hang.
        return {};
    }
    return startUp + failure + QStringList{u"hang"_qs};
}

} // namespace kavnir::standin
