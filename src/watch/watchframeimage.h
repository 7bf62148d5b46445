#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// Draws one JPEG frame fitted into the item. Decoding happens here so the picture never
// passes through a URL or an image cache.
class WatchFrameImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QByteArray jpeg READ jpeg WRITE setJpeg NOTIFY jpegChanged)
    Q_PROPERTY(bool decoded READ isDecoded NOTIFY jpegChanged)

public:
    explicit WatchFrameImage(QQuickItem *parent = nullptr);

    QByteArray jpeg() const { return m_jpeg; }
    void setJpeg(const QByteArray &jpeg);
    bool isDecoded() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void jpegChanged();

private:
    QByteArray m_jpeg;
    QImage m_image;
};

} // namespace kavnir
