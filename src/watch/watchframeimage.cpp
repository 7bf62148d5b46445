/*
 * Decodes a JPEG once when it is set and keeps the image for repeated painting; bytes that do not
 * decode leave a null image, which paints nothing.
 */
#include "watch/watchframeimage.h"

#include <QPainter>

namespace kavnir {

WatchFrameImage::WatchFrameImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{}

void WatchFrameImage::setJpeg(const QByteArray &jpeg)
{
    if (jpeg == m_jpeg)
        return;
    m_jpeg = jpeg;
    m_image = jpeg.isEmpty() ? QImage() : QImage::fromData(jpeg, "JPEG");
    update();
    // Emitted after the image is replaced, as `decoded` shares this signal and its readers need
    // the new state.
    Q_EMIT jpegChanged();
}

void WatchFrameImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // A 1600x900 picture in an 800x600 item becomes 800x450, placed 75 below the top.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace kavnir
