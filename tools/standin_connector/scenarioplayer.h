#pragma once

#include "standinlaunchcontext.h"

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>

namespace kavnir::standin {

// Plays a connector scenario: one step per line, a verb and its text.
//   out TEXT            a line on standard output
//   out-partial TEXT    text on standard output with no line end
//   err TEXT            a line on standard error
//   write FILE TEXT     replace FILE in the connector's folder at once ("\n" = line end)
//   append FILE TEXT    append TEXT to FILE
//   sleep MS            pause
//   exit CODE           end with CODE
//   crash               die of a segmentation fault
//   hang                do nothing, forever
//   answer CMD STATUS [MESSAGE]
//                       how to acknowledge viewer command CMD; STATUS "none" never answers
//   keep-running-after-exit
//                       acknowledge GRACEFUL_EXIT but do not end
//   close-after-restore MS
//                       the member closes the window again MS after the next restore
//                       was acknowledged
//   preset NAME         play a named failure scenario (scenariopresets.h) and end
//   serve               answer viewer commands until GRACEFUL_EXIT ends the connector
//   await-file FILE     answer viewer commands until FILE appears in the connector's
//                       folder (a test's cue), then remove it
//   close-window        the member closes the remote window: the view-closed line and
//                       the stream log's close line; in modes 21 and 22 the viewer stays
//                       for a restore, in the direct modes the connector ends with its
//                       window
//   dump-context FILE   write the opened launch context's JSON to FILE
//   dump-argv FILE      write the number of arguments, the working folder and each
//                       argument to FILE, one a line
class ScenarioPlayer
{
public:
    ScenarioPlayer(QDir folder, OpenedLaunchContext context, QStringList arguments);

    // The steps when the scenario names none: a healthy connector.
    static QStringList healthySteps();

    int play(const QStringList &steps);

private:
    struct Answer
    {
        QString status;
        QString message;
    };

    bool playStep(const QString &verb, const QString &rest, int &exitCode);
    [[noreturn]] void serve();
    void awaitFile(const QString &name);
    bool closeWindow();
    int gameMode() const;
    bool answerPendingCommand();
    void writeFileAtOnce(const QString &name, const QByteArray &content) const;
    void appendFile(const QString &name, const QByteArray &content) const;

    QDir m_folder;
    OpenedLaunchContext m_context;
    QStringList m_arguments;
    QHash<QString, Answer> m_answers;
    bool m_keepRunningAfterExit = false;
    int m_closeAfterRestoreMs = -1;
};

} // namespace kavnir::standin
