/*
 * Declares the QML element that holds a button's pointer state. QML sets the action, the model and
 * the dropping rule, calls the invokable methods as pointer events arrive, and binds to hovered
 * and pressed, which are read-only properties.
 */
#pragma once

#include "ui/hoverrules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The hovered and pressed flags of one of the launcher's own buttons, fed by the
// button's pointer area. The flags start false and live as long as the button.
class ButtonPointerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered NOTIFY flagsChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY flagsChanged)
    Q_PROPERTY(bool hasAction READ hasAction WRITE setHasAction NOTIFY hasActionChanged)
    Q_PROPERTY(Model model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool dropsFlagsWithoutAction MEMBER m_dropsFlagsWithoutAction NOTIFY
                   dropsFlagsWithoutActionChanged)

public:
    // Mirrors HoverModel with capitalised names, because QML reaches only enum values that begin
    // with a capital. A value added here needs its own case in toHoverModel, which otherwise falls
    // back to hoverFill.
    enum class Model
    {
        HoverFill,
        NoticeAction,
        HoverOnly
    };
    Q_ENUM(Model)

    explicit ButtonPointerState(QObject *parent = nullptr);

    bool hovered() const { return m_flags.hovered; }
    bool pressed() const { return m_flags.pressed; }
    bool hasAction() const { return m_hasAction; }
    void setHasAction(bool hasAction);
    Model model() const { return m_model; }
    void setModel(Model model);

    Q_INVOKABLE void pointerEntered();
    Q_INVOKABLE void pointerExited();
    Q_INVOKABLE void pressStarted();
    Q_INVOKABLE void pressEnded();
    Q_INVOKABLE void pressCanceled();

Q_SIGNALS:
    // Serves both hovered and pressed, so a change in either one makes bindings on both evaluate
    // again.
    void flagsChanged();
    void hasActionChanged();
    void modelChanged();
    void dropsFlagsWithoutActionChanged();

private:
    void apply(PointerEvent event);
    void setFlags(PointerFlags flags);

    PointerFlags m_flags;
    bool m_hasAction = true;
    Model m_model = Model::HoverFill;
    // QML writes this member directly. Turning it on does not clear flags already set, since it is
    // read only when hasAction changes.
    bool m_dropsFlagsWithoutAction = false;
};

} // namespace kavnir
