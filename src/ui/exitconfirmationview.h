#pragma once

#include "ui/exitquestion.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The red dialog ends the connection (or asks any other exit question); the orange one
// parks the seat and leaves it running.
enum class ExitDialogVariant
{
    endConnection,
    parkExit
};

// Everything the exit confirmation dialog draws, decided here so the QML stays plain.
struct ExitConfirmationView
{
    Q_GADGET
    QML_VALUE_TYPE(exitConfirmationView)
    Q_PROPERTY(QString variant MEMBER variant)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(bool showSummary MEMBER showSummary)
    Q_PROPERTY(QString question MEMBER question)
    Q_PROPERTY(bool bulleted MEMBER bulleted)
    Q_PROPERTY(QStringList bullets MEMBER bullets)
    Q_PROPERTY(QString yesLabel MEMBER yesLabel)
    Q_PROPERTY(int yesWidth MEMBER yesWidth)
    Q_PROPERTY(QColor accent MEMBER accent)
    Q_PROPERTY(QColor lightAccent MEMBER lightAccent)
    Q_PROPERTY(QColor yesFill MEMBER yesFill)
    Q_PROPERTY(QColor yesBorder MEMBER yesBorder)
    Q_PROPERTY(QColor yesText MEMBER yesText)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString summaryKey MEMBER summaryKey)
    Q_PROPERTY(QString questionKey MEMBER questionKey)
    Q_PROPERTY(QString noKey MEMBER noKey)
    Q_PROPERTY(QString yesKey MEMBER yesKey)

public:
    QString variant = u"end"_qs; // end, park
    QString title;
    QString summary;
    bool showSummary = false;
    QString question;
    bool bulleted = false;
    QStringList bullets;
    QString yesLabel;
    int yesWidth = 230;
    QColor accent;
    QColor lightAccent;
    QColor yesFill;
    QColor yesBorder;
    QColor yesText;
    QString icon;
    QString summaryKey;
    QString questionKey;
    QString noKey;
    QString yesKey;

    friend bool operator==(const ExitConfirmationView &, const ExitConfirmationView &) = default;
};

// The red variant takes the caller's question (a width of 0 or less is the default
// 230); the orange variant always asks its own park question.
ExitConfirmationView buildExitConfirmationView(ExitDialogVariant variant,
                                               const ExitQuestion &question);

} // namespace kavnir
