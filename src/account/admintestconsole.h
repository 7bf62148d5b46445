/*
 * Declares a QML-facing console whose editable fields feed a connector start and whose PIN lookup
 * writes some of them back. Its changing properties share the one changed signal, so a single
 * emission makes QML read them again. The two long jobs are coroutines that report through the run
 * log, and the lookup through the bar message too.
 */
#pragma once

#include "account/barmessage.h"
#include "engine/engineportset.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace kavnir {

// The staff's direct start of the connector against one seat computer: no member, no
// session records, no picture check. Shows the connector's raw output in a run log.
class AdminTestConsole : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString targetAddress READ targetAddress WRITE setTargetAddress NOTIFY changed)
    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY changed)
    Q_PROPERTY(QString basePort READ basePort WRITE setBasePort NOTIFY changed)
    Q_PROPERTY(int preset MEMBER m_preset NOTIFY changed)
    Q_PROPERTY(int connectionMode MEMBER m_connectionMode NOTIFY changed)
    Q_PROPERTY(int attempt MEMBER m_attempt NOTIFY changed)
    Q_PROPERTY(int fullScreenKey MEMBER m_fullScreenKey NOTIFY changed)
    Q_PROPERTY(bool running READ isRunning NOTIFY changed)
    Q_PROPERTY(bool lookingUp READ isLookingUp NOTIFY changed)
    Q_PROPERTY(QString runLog READ runLog WRITE setRunLog NOTIFY changed)
    Q_PROPERTY(QString addressHint READ addressHint CONSTANT)
    Q_PROPERTY(kavnir::BarMessage *barMessage READ barMessage CONSTANT)
    // Where the connector lies: the launcher's folder unless a test points elsewhere.
    Q_PROPERTY(QString connectorFolder MEMBER m_connectorFolder NOTIFY changed)

public:
    explicit AdminTestConsole(QObject *parent = nullptr);
    ~AdminTestConsole() override;

    QString targetAddress() const { return m_targetAddress; }
    void setTargetAddress(const QString &text);
    QString pin() const { return m_pin; }
    void setPin(const QString &text);
    QString basePort() const { return m_basePort; }
    void setBasePort(const QString &text);
    bool isRunning() const { return m_running; }
    bool isLookingUp() const { return m_lookingUp; }
    QString runLog() const { return m_runLog; }
    void setRunLog(const QString &text);
    QString addressHint() const;
    BarMessage *barMessage() { return &m_barMessage; }

    void loadTestTarget();
    void saveTestTarget(const QString &address, const QString &pin);
    Q_INVOKABLE void startDirectTestLaunch();
    Q_INVOKABLE void stopDirectTestLaunch();
    // The lookup button; asks for the admin password through passwordNeeded when none is
    // held, and goes on with answerPassword.
    Q_INVOKABLE void fetchSeatPinForAdmin();
    // Takes the password even when passwordNeeded was not emitted; a blank one, or a call during a
    // running lookup, is ignored.
    Q_INVOKABLE void answerPassword(const QString &password);
    Q_INVOKABLE void appendRunLog(const QString &line);
    Q_INVOKABLE void clearRunLog();

Q_SIGNALS:
    void changed();
    void passwordNeeded();
    // Emitted when the connector's file is not in connectorFolder; the run has not begun then, so
    // running stays false.
    void engineMissing();

private:
    // Static with a QPointer rather than a member call, so that a resumed coroutine can find the
    // console gone instead of using a dead this.
    static QCoro::Task<> launchSteps(QPointer<AdminTestConsole> self, QString path, QString address,
                                     QString pin, int basePort);
    static QCoro::Task<> lookupSteps(QPointer<AdminTestConsole> self, QString address,
                                     QString password);
    void startProcess(const QString &path, const QStringList &arguments);
    void readOutput(QProcess::ProcessChannel channel);
    void finishRun();

    QString m_targetAddress;
    QString m_pin;
    QString m_basePort = u"38989"_qs;
    int m_preset = 7;
    int m_connectionMode = 11;
    int m_attempt = 1;
    int m_fullScreenKey = 0;
    // True from the accepted start until finishRun, which includes the time before m_process
    // exists.
    bool m_running = false;
    bool m_lookingUp = false;
    // Held in memory only, unlike the address and PIN, and dropped when a reply's effect is
    // forget.
    std::optional<QString> m_adminPassword;
    // Meaningful only together with m_lookedUpAddress; a successful lookup sets both.
    std::optional<EnginePortSet> m_lookedUpPorts;
    QString m_lookedUpAddress;
    QString m_runLog;
    QPointer<QProcess> m_process;
    // One decoder for each channel, since each holds its own unfinished character between reads.
    QStringDecoder m_stdoutDecoder{QStringDecoder::Utf8};
    QStringDecoder m_stderrDecoder{QStringDecoder::Utf8};
    QString m_connectorFolder;
    BarMessage m_barMessage;
};

} // namespace kavnir
