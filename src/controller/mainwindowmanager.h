#pragma once

#include <QColor>
#include <QObject>
#include <QSize>

#include <functional>

class QWindow;

namespace kavnir {

// The one fixed set of options the main window is prepared with.
struct MainWindowOptions
{
    QSize size{1080, 700};
    QSize minimumSize{1080, 700};
    QSize maximumSize{1080, 700};
    QColor background{0x05, 0x06, 0x07};
    bool titleBarHidden = true;
    bool skipTaskbar = false;
};

// The window manager of the main window: prepares it, keeps it a fixed size and turns
// its close button into a request that the controller answers. One per window, found
// with of().
class MainWindowManager : public QObject
{
    Q_OBJECT

public:
    static MainWindowManager *of(QWindow *window);

    // Leaves full-screen, maximised and minimised states, applies the options and
    // calls `ready` on a later event-loop turn.
    void prepare(const MainWindowOptions &options, std::function<void()> ready);

    void setResizable(bool resizable);
    void setPreventClose(bool prevent);
    bool isPreventClose() const { return m_preventClose; }
    // Shows the window active, restoring it first when it is minimised.
    void show();
    void focus();

Q_SIGNALS:
    // The close button was pressed while the close is taken over.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MainWindowManager(QWindow *window);

    QWindow *m_window;
    bool m_preventClose = false;
};

} // namespace kavnir
