#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace kavnir {

// What the update flows need from the shell to tell the member and leave. The flows keep
// a QPointer to it and stop when it is gone.
class UpdateNoticePort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False once the main window is gone.
    virtual bool hasWindow() const = 0;
    virtual bool isExiting() const = 0;
    // A modal notice with one button; returns when the button closes it or the window
    // goes away (a click beside it, back or Escape does not close it).
    virtual QCoro::Task<> showUpdateNotice(QString title, QString text, QString button) = 0;
    virtual void markExiting() = 0;
    // Destroys the main window (when there still is one) and ends the program with `code`.
    virtual void destroyWindowAndExit(int code) = 0;
};

} // namespace kavnir
