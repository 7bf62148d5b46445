/*
 * Paints a synthetic game scene, roughens its lower half with noise and encodes it as a JPEG in
 * memory. Both painting steps draw from one generator with a fixed seed, so adding or removing a
 * random call in the first also changes the second.
 */
#include "seatpicture.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace kavnir::bench {

namespace {

QColor randomColour(QRandomGenerator &random, int alpha)
{
    return QColor(random.bounded(256), random.bounded(256), random.bounded(256), alpha);
}

void paintScene(QImage &image, QRandomGenerator &random)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = image.width();
    const int h = image.height();
    QLinearGradient sky(0, 0, 0, h / 2);
    sky.setColorAt(0, QColor(40, 70, 140));
    sky.setColorAt(1, QColor(170, 190, 220));
    painter.fillRect(0, 0, w, h / 2, sky);
    QLinearGradient ground(0, h / 2, 0, h);
    ground.setColorAt(0, QColor(80, 110, 60));
    ground.setColorAt(1, QColor(40, 55, 30));
    // The ground takes what the sky leaves, so an odd height has no gap: 541 rows are split into
    // 270 and 271.
    painter.fillRect(0, h / 2, w, h - h / 2, ground);
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QPen(randomColour(random, 255), 1 + random.bounded(3)));
        // Alpha runs from 60 to 219, so shapes beneath show through.
        painter.setBrush(randomColour(random, 60 + random.bounded(160)));
        const QRect box(random.bounded(w), random.bounded(h), 8 + random.bounded(w / 6),
                        8 + random.bounded(h / 6));
        if (i % 3 == 0)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    // HUD: flat panels the way a game draws its status bars and minimap.
    painter.setPen(Qt::NoPen);
    // The dark panels go first because the coloured bars are drawn on top of the lower one.
    painter.setBrush(QColor(10, 10, 10, 200));
    painter.drawRect(w - w / 5 - 10, 10, w / 5, w / 5);
    painter.drawRect(10, h - 60, w / 3, 50);
    painter.setBrush(QColor(200, 40, 40));
    painter.drawRect(20, h - 50, w / 4, 12);
    painter.setBrush(QColor(40, 90, 220));
    painter.drawRect(20, h - 30, w / 5, 12);
}

// Fine detail in the lower half, as grass and gravel give a real frame.
void addTexture(QImage &image, QRandomGenerator &random)
{
    for (int y = image.height() / 2; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The grain runs from -20 to 20 and is the same for all three channels, which changes
            // brightness more than hue. Clamping turns 250 + 20 into 255 instead of letting it
            // wrap.
            const int grain = random.bounded(41) - 20;
            const QRgb pixel = line[x];
            line[x] =
                qRgb(qBound(0, qRed(pixel) + grain, 255), qBound(0, qGreen(pixel) + grain, 255),
                     qBound(0, qBlue(pixel) + grain, 255));
        }
    }
}

} // namespace

QByteArray makeSeatPicture(QSize size, int quality)
{
    QRandomGenerator random(39);
    // addTexture reads the rows as QRgb, which needs a 32-bit format like this one.
    QImage image(size, QImage::Format_RGB32);
    paintScene(image, random);
    addTexture(image, random);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return jpeg;
}

} // namespace kavnir::bench
