#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// Program exit 1 is always red and program exit 2 always green, wherever they appear.
enum class ExitButtonStyle
{
    red,
    green
};

struct ExitButtonLook
{
    Q_GADGET
    QML_VALUE_TYPE(exitButtonLook)
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(QColor sideLine MEMBER sideLine)
    Q_PROPERTY(QColor text MEMBER text)

public:
    QColor fill;
    QColor sideLine;
    QColor text;
};

ExitButtonLook deriveExitButtonLook(ExitButtonStyle style, bool enabled, bool hovered,
                                    bool pressed);

} // namespace kavnir
