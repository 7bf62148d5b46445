/*
 * Starts the connector as a child process from the typed address, PIN and base port, and looks up
 * a seat's PIN over the network to fill in the PIN and base port. A start runs from
 * startDirectTestLaunch through launchSteps to startProcess, and finishRun ends it; a lookup runs
 * from fetchSeatPinForAdmin or answerPassword to lookupSteps. m_running and m_lookingUp block a
 * second start or lookup while one is under way. Both coroutines hold the console by QPointer and
 * test it after their wait, because it may be destroyed meanwhile.
 */
#include "account/admintestconsole.h"

#include "account/adminpinlookup.h"
#include "account/admintestconsolerules.h"
#include "buildsettings.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "engine/enginesupervisor.h"
#include "engine/launchcontextseal.h"
#include "platform/platformservices.h"
#include "platform/settingsstore.h"
#include "service/valuescramblers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>

namespace kavnir {

namespace {

const QString connectorFileName = u"VaskelV4.exe"_qs;

QString readLegacyValue(platform::RegistryKey &key, const char *name)
{
    const auto value = key.readValue(name);
    if (!value || value->type != platform::RegistryValueType::string)
        return {};
    return QString::fromStdString(value->data).trimmed();
}

bool allModifiersHeld()
{
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    return held.testFlags(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
}

bool isIpv4(const QString &text)
{
    QHostAddress address;
    // Comparing with the address written back lets only the plain four-part form through, not
    // another spelling that the parser may also accept.
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == text;
}

} // namespace

AdminTestConsole::AdminTestConsole(QObject *parent)
    : QObject(parent)
    , m_pin(QString::fromUtf8(build::adminTestPin))
    , m_connectorFolder(QCoreApplication::applicationDirPath())
{
    // Runs after the initialisers, so a stored PIN replaces the built-in one and an absent one
    // leaves it.
    loadTestTarget();
}

AdminTestConsole::~AdminTestConsole()
{
    if (m_process) {
        // Disconnecting first keeps the kill from calling the finished handler on a console that
        // is being destroyed.
        m_process->disconnect(this);
        EngineSupervisor::killEngineProcess(m_process);
        m_process->deleteLater();
    }
}

void AdminTestConsole::setTargetAddress(const QString &text)
{
    // Equal text is dropped so that a two-way binding doesn't keep echoing the change. Looked-up
    // ports need no reset here, since directLaunchPortSet compares their address at the start.
    if (text == m_targetAddress)
        return;
    m_targetAddress = text;
    Q_EMIT changed();
}

void AdminTestConsole::setPin(const QString &text)
{
    if (text == m_pin)
        return;
    m_pin = text;
    Q_EMIT changed();
}

void AdminTestConsole::setBasePort(const QString &text)
{
    if (text == m_basePort)
        return;
    m_basePort = text;
    Q_EMIT changed();
}

void AdminTestConsole::setRunLog(const QString &text)
{
    if (text == m_runLog)
        return;
    m_runLog = text;
    Q_EMIT changed();
}

QString AdminTestConsole::addressHint() const
{
    return QString::fromUtf8(build::adminAddressHint);
}

void AdminTestConsole::loadTestTarget()
{
    platform::Registry *registry = platform::services().registry;
    const auto key =
        registry ? registry->openKey(platform::legacyKeyPath, platform::RegistryAccess::read)
                 : nullptr;
    if (!key)
        return;
    const QString address = readLegacyValue(*key, "testTargetIp");
    const QString pin = unscrambleLocalValue(readLegacyValue(*key, "testPinCode")).trimmed();
    if (!address.isEmpty())
        m_targetAddress = address;
    if (!pin.isEmpty())
        m_pin = pin;
}

void AdminTestConsole::saveTestTarget(const QString &address, const QString &pin)
{
    platform::Registry *registry = platform::services().registry;
    std::unique_ptr<platform::RegistryKey> key;
    if (registry) {
        key = registry->openKey(platform::legacyKeyPath, platform::RegistryAccess::fullAccess);
        if (!key)
            key = registry->createKey(platform::legacyKeyPath);
    }
    // The chain stops at the first failure: without a key nothing is written, and the PIN is not
    // written when the address could not be. A failed save only adds a warning, and the launch
    // goes on.
    const bool saved = key && key->writeString("testTargetIp", address.toStdString()) &&
                       key->writeString("testPinCode", scrambleLocalValue(pin).toStdString());
    if (!saved)
        appendRunLog(u"[WARN] 테스트 IP/PIN 레지스트리 저장에 실패했습니다."_qs);
}

void AdminTestConsole::startDirectTestLaunch()
{
    if (m_running)
        return;
    const QString address = m_targetAddress.trimmed();
    const QString pin = m_pin.trimmed();
    const int basePort = basePortFromText(m_basePort);
    if (address.isEmpty() || pin.isEmpty() || !isValidBasePort(basePort)) {
        m_barMessage.show(
            u"IP, PIN, base 포트(1029~65514, 관리포트 충돌 47980~47982 제외)를 확인하세요."_qs,
            timings().adminBarMessage);
        return;
    }
    saveTestTarget(address, pin);
    const QString path = QDir(m_connectorFolder).filePath(connectorFileName);
    if (!QFileInfo(path).isFile()) {
        appendRunLog(u"[ERR] 원격agent 파일이 존재하지 않습니다."_qs);
        appendRunLog(u"[ERR] 필요하다면 다시 설치후 사용해 주세요."_qs);
        Q_EMIT engineMissing();
        return;
    }
    // Set before the coroutine starts, because it runs at once up to its first wait: a failure
    // there already reaches finishRun, whose false must not be overwritten.
    m_running = true;
    Q_EMIT changed();
    runDetached(launchSteps(this, path, address, pin, basePort), lcController,
                "direct test launch");
}

QCoro::Task<> AdminTestConsole::launchSteps(QPointer<AdminTestConsole> self, QString path,
                                            QString address, QString pin, int basePort)
{
    // The fields are copied before the wait, so edits made while the arguments are being built
    // don't reach this run.
    DirectLaunchFields fields{address,
                              pin,
                              basePort,
                              {},
                              self->m_attempt,
                              self->m_preset,
                              self->m_connectionMode,
                              self->m_fullScreenKey};
    fields.ports =
        directLaunchPortSet(self->m_lookedUpPorts, self->m_lookedUpAddress, address, basePort);
    QStringList arguments;
    QString failure;
    try {
        QCoro::Task<QStringList> building =
            buildConnectorArguments(directTestLaunchOptions(fields));
        arguments = co_await std::move(building);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        self->appendRunLog(u"[ERR] "_qs + failure);
        self->finishRun();
        co_return;
    }
    // Cleared only now: when building the arguments fails, the earlier log stays and the error is
    // added to it.
    self->m_runLog.clear();
    self->appendRunLog(u"[TEST] 서버 고객 접속내역 및 블랙화면 판정 없이 직접 연결합니다."_qs);
    self->appendRunLog(u"[EXEC] "_qs + QDir::toNativeSeparators(path) + u' ' +
                       maskLaunchArguments(arguments));
    self->startProcess(path, arguments);
}

void AdminTestConsole::startProcess(const QString &path, const QStringList &arguments)
{
    auto *process = new QProcess(this);
    m_process = process;
    // Fresh decoders keep half a character left over from the last run out of this one.
    m_stdoutDecoder = QStringDecoder(QStringDecoder::Utf8);
    m_stderrDecoder = QStringDecoder(QStringDecoder::Utf8);
    // The connector finds its marker files and logs in its own folder, as on a normal
    // start.
    process->setWorkingDirectory(QFileInfo(path).absolutePath());
    // The handlers are connected before start, since a failure to start may be reported from
    // inside that call.
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this] { readOutput(QProcess::StandardOutput); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this] { readOutput(QProcess::StandardError); });
    connect(process, &QProcess::finished, this, [this](int exitCode) {
        // Both channels are drained first, because finishRun drops the process and readOutput does
        // nothing without one.
        readOutput(QProcess::StandardOutput);
        readOutput(QProcess::StandardError);
        appendRunLog(u"[EXIT] code="_qs + QString::number(exitCode));
        finishRun();
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that failed to start sends no finished signal, so the run has to end here. A
        // crash is followed by finished and ends there.
        if (error != QProcess::FailedToStart || !m_process)
            return;
        appendRunLog(u"[ERR] "_qs + m_process->errorString());
        finishRun();
    });
    process->start(path, arguments);
}

void AdminTestConsole::readOutput(QProcess::ProcessChannel channel)
{
    if (!m_process)
        return;
    m_process->setReadChannel(channel);
    const QByteArray bytes = m_process->readAll();
    if (bytes.isEmpty())
        return;
    QStringDecoder &decoder =
        channel == QProcess::StandardOutput ? m_stdoutDecoder : m_stderrDecoder;
    // The decoder keeps an incomplete character for the next read: a three-byte Korean letter
    // split after its second byte appears whole with the following chunk.
    QString text = decoder.decode(bytes);
    // appendRunLog adds its own line break, so trailing ones are cut; a chunk of nothing but
    // breaks logs nothing.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    if (!text.isEmpty())
        appendRunLog(text);
}

void AdminTestConsole::finishRun()
{
    if (m_process) {
        m_process->disconnect(this);
        // Deleted later, not at once, because this can run inside a signal of that same process.
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_running = false;
    Q_EMIT changed();
}

void AdminTestConsole::stopDirectTestLaunch()
{
    if (!m_process)
        return;
    // m_running is not cleared here; the finished handler does that and logs the exit code.
    EngineSupervisor::killEngineProcess(m_process);
    appendRunLog(u"[STOP] 프로세스 종료 요청"_qs);
}

void AdminTestConsole::fetchSeatPinForAdmin()
{
    if (m_lookingUp)
        return;
    if (!allModifiersHeld()) {
        m_barMessage.show(u"Ctrl + Alt + Shift를 누른 상태에서 클릭하세요."_qs,
                          timings().adminBarMessage);
        return;
    }
    if (!isIpv4(m_targetAddress.trimmed())) {
        m_barMessage.show(u"접속 IP를 정확히 입력하세요."_qs, timings().adminBarMessage);
        return;
    }
    if (!m_adminPassword) {
        Q_EMIT passwordNeeded();
        return;
    }
    answerPassword(*m_adminPassword);
}

void AdminTestConsole::answerPassword(const QString &password)
{
    const QString trimmed = password.trimmed();
    // Tested again, since a lookup may have started while the password was being asked for.
    if (trimmed.isEmpty() || m_lookingUp)
        return;
    m_lookingUp = true;
    Q_EMIT changed();
    runDetached(lookupSteps(this, m_targetAddress.trimmed(), trimmed), lcController,
                "admin PIN lookup");
}

QCoro::Task<> AdminTestConsole::lookupSteps(QPointer<AdminTestConsole> self, QString address,
                                            QString password)
{
    QCoro::Task<AdminPinLookup> request =
        lookUpSeatPin(address, password, timings().adminPinLookup);
    const AdminPinLookup lookup = co_await std::move(request);
    if (!self)
        co_return;
    const AdminPinAnswer &answer = lookup.answer;
    // A timeout or transport error leaves the effect at unchanged, so a held password survives it.
    // A first good password is kept for later lookups.
    if (answer.password == AdminPasswordEffect::keep && !self->m_adminPassword)
        self->m_adminPassword = password;
    else if (answer.password == AdminPasswordEffect::forget)
        self->m_adminPassword.reset();
    if (lookup.timedOut) {
        self->appendRunLog(u"[ADMIN] PIN 조회 실패: 서버 응답 시간 초과"_qs);
        self->m_barMessage.show(u"서버 응답 시간이 초과되었습니다."_qs, timings().adminBarMessage);
    } else if (!answer.found) {
        const QString message =
            lookup.transportError.isEmpty() ? answer.failure : lookup.transportError;
        self->appendRunLog(u"[ADMIN] PIN 조회 실패: "_qs + message);
        self->m_barMessage.show(message, timings().adminBarMessage);
    } else {
        self->m_pin = answer.pin;
        self->m_lookedUpPorts = answer.ports;
        // The address asked about is stored, not the field's present text, which may have changed
        // during the wait. With the base port set from the same reply, directLaunchPortSet can
        // later tell whether these ports still apply.
        self->m_lookedUpAddress = address;
        self->m_basePort = QString::number(answer.ports.httpPort);
        self->appendRunLog(u"[ADMIN] PIN 조회 성공: "_qs + address);
        self->m_barMessage.show(u"PIN 코드를 가져왔습니다."_qs, timings().adminBarMessage);
    }
    self->m_lookingUp = false;
    Q_EMIT self->changed();
}

void AdminTestConsole::appendRunLog(const QString &line)
{
    m_runLog = appendRunLogLine(m_runLog, line);
    Q_EMIT changed();
}

void AdminTestConsole::clearRunLog()
{
    setRunLog(QString());
}

} // namespace kavnir
