#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace kavnir {

// A one-line message at the bottom of the window for a set time; a newer one replaces it.
class BarMessage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the page that shows it")
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit BarMessage(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void show(const QString &text, std::chrono::milliseconds duration);

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    QTimer m_timer;
};

} // namespace kavnir
