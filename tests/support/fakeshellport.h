/*
 * Implements the shell port without a window, for testing a flow's decisions. Queries answer
 * mostly from public fields that the test can change between steps, while most requests only raise
 * a counter or append a text. setViewIndex and setExiting write into the same fields, so later
 * queries see what the flow set.
 */
#pragma once

#include "common/shellport.h"

#include <QStringList>

namespace kavnir::test {

// The shell around a flow of a subsystem: plain flags the test sets, and a record of
// what the flow asked it to show or do. Actions under the busy lock run at once.
class FakeShellPort : public ShellPort
{
public:
    bool isMounted() const override { return mounted; }
    void refresh() override { ++refreshes; }
    LauncherView::Page currentPage() const override { return page; }
    void setViewIndex(LauncherView::Page shown) override { page = shown; }
    void bringWindowToFront() override { ++broughtToFront; }
    void minimiseWindow() override { ++minimised; }
    void hideWindow() override { ++hidden; }
    void closeWindow() override { ++closed; }
    void showToast(const QString &text, std::chrono::milliseconds) override { toasts << text; }
    // Finishes without waiting for the duration, so a flow that awaits the message goes straight
    // on.
    QCoro::Task<> showTimedMessage(QString text, std::chrono::milliseconds, QString) override
    {
        messages << text;
        co_return;
    }
    bool isExiting() const override { return exiting; }
    void setExiting(bool value) override { exiting = value; }
    void exitProgram() override { ++exits; }
    bool isBusy() const override { return busy; }
    bool isLogoutRunning() const override { return logoutRunning; }
    bool isLoginInFlight() const override { return false; }
    bool isSpectating() const override { return spectating; }
    bool isWatchClosing() const override { return false; }
    bool isEndingSession() const override { return logoutRunning || exiting; }
    QCoro::Task<> runUnderBusyLock(std::function<QCoro::Task<>()> action) override
    {
        // The action parameter lives in this coroutine's frame until the await ends, which keeps
        // the captures of a coroutine lambda alive while it runs. The busy flag stays as the test
        // set it.
        QCoro::Task<> running = action();
        co_await std::move(running);
    }
    void startUnderBusyLock(std::function<QCoro::Task<>()> action) override
    {
        ++startedUnderLock;
        // Kept, not run: a test that wants its effects has to call lastAction itself. A second
        // call replaces the first action, though the count goes to 2.
        lastAction = std::move(action);
    }
    void requestConnect() override { ++connectRequests; }

    bool mounted = true;
    bool exiting = false;
    bool busy = false;
    bool logoutRunning = false;
    bool spectating = false;
    LauncherView::Page page = LauncherView::Lobby;
    int refreshes = 0;
    int broughtToFront = 0;
    int minimised = 0;
    int hidden = 0;
    int closed = 0;
    int exits = 0;
    int startedUnderLock = 0;
    int connectRequests = 0;
    std::function<QCoro::Task<>()> lastAction;
    QStringList toasts;
    QStringList messages;
};

} // namespace kavnir::test
