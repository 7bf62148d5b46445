#pragma once

#include "seat/connectionscreenstate.h"
#include "ui/connectionnotice.h"
#include "ui/connectionpane.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// Everything the connection screen shows, derived from the controller's fields on every
// rebuild and never stored: which pane, the header, the main panel, the trace and the
// notice of the pane.
struct ConnectionScreenView
{
    Q_GADGET
    QML_VALUE_TYPE(connectionScreenView)
    Q_PROPERTY(kavnir::ConnectionView::Pane pane MEMBER pane)
    Q_PROPERTY(kavnir::ConnectionView::State state MEMBER state)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString thirdLine MEMBER thirdLine)
    Q_PROPERTY(QString statusLabel MEMBER statusLabel)
    Q_PROPERTY(QString statusTitle MEMBER statusTitle)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString elapsedText MEMBER elapsedText)
    Q_PROPERTY(QString footnote MEMBER footnote)
    Q_PROPERTY(int supportCode MEMBER supportCode)
    Q_PROPERTY(bool inquiryReceived MEMBER inquiryReceived)
    Q_PROPERTY(bool showTimeSync MEMBER showTimeSync)
    Q_PROPERTY(QVariantList traceRows MEMBER traceRows)
    Q_PROPERTY(QVariantMap notice MEMBER notice)

public:
    ConnectionPane pane = ConnectionPane::Progress;
    ConnectionProgressState state = ConnectionProgressState::Progress;
    QString caption;
    QString title;
    QString thirdLine;
    QString statusLabel;
    QString statusTitle;
    QString message;
    double progress = -1; // below 0: an endless bar
    QString elapsedText;
    QString footnote;
    int supportCode = 0;
    bool inquiryReceived = false;
    bool showTimeSync = false;
    QVariantList traceRows;
    QVariantMap notice; // the notice of a notice pane; empty for the progress pane

    friend bool operator==(const ConnectionScreenView &, const ConnectionScreenView &) = default;
};

struct ConnectionScreenInputs
{
    const ConnectionScreenState *screen = nullptr;
    // The failure's support code and short label (the controller's classification).
    int supportCode = 0;
    QString shortLabel;
    // The notice of the remote-screen-closed pane, as far as the session decides it.
    RemoteClosedInputs remoteClosed;
};

ConnectionScreenView buildConnectionScreenView(const ConnectionScreenInputs &inputs);

QVariantMap noticeToVariant(const ConnectionNotice &notice);

} // namespace kavnir
