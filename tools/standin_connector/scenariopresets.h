#pragma once

#include <QString>
#include <QStringList>

namespace kavnir::standin {

// Named failure scenarios, played by the step "preset NAME":
//   black-screen         ready, first frame, then the black-screen marker file
//   display-capture      ready, then an ERROR line with 4002
//   error-file           ready, then error.txt whose last CODE entry is 4050
//   owner-ack-timeout    ready, then an ERROR line with 4096 and the owner-ack text
//   gfe-tagged-failure   ready, then an ERROR line with 4301 ending in the strict tag
// Each keeps the connector running afterwards, as a stuck engine would. None for an
// unknown name.
QStringList scenarioPreset(const QString &name);

} // namespace kavnir::standin
