#pragma once

#include <QByteArray>
#include <QSize>

namespace kavnir::bench {

// A JPEG that looks to the encoder and the decoder like a game on a seat's screen: sky
// and ground, many overlapping shapes, a textured floor and a few flat HUD panels. The
// same picture every time.
QByteArray makeSeatPicture(QSize size, int quality);

} // namespace kavnir::bench
