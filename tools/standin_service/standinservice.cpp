/*
 * Runs the HTTPS service: it decodes the forms posted to three endpoints, records them, passes
 * them to the login or to a registered operation handler, and writes the JSON reply. handle drives
 * this path. It gets the answer first and looks for a matching fault afterwards, so a fault
 * changes the delivery and not the work done. A refusal is an ordinary reply with HTTP status 200
 * and ok set to false. listen has to succeed before the URLs are of use, as they are built from
 * its port.
 */
#include "standinservice.h"

#include "buildsettings.h"
#include "standinhttp.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kavnir::standin {

namespace {

const QString clientPath = QStringLiteral("/client/kavnirv4/");
const QString loginFile = QStringLiteral("api_login_try.php");
const QString sessionFile = QStringLiteral("api_session.php");
const QString waitQueueFile = QStringLiteral("api_wait_queue.php");

QJsonObject loginData(const StandinMember &member)
{
    return QJsonObject{
        {QStringLiteral("서비스"), 1},
        {QStringLiteral("고객권한"), QStringLiteral("일반")},
        {QStringLiteral("할당피방코드"), QString()},
        {QStringLiteral("할당피방이름"), QString()},
        {QStringLiteral("uservv"), 0},
        {QStringLiteral("고객명"), member.name},
        {QStringLiteral("닉네임"), member.nickname},
        {QStringLiteral("회원전화1"), member.phone},
        {QStringLiteral("할당게임"), member.game},
        {QStringLiteral("게임코드"), member.gameCode},
        {QStringLiteral("접속모드잠금"), member.modeLock},
        {QStringLiteral("원격창닫기로그아웃"), member.logoutOnRemoteClose},
        {QStringLiteral("허용모드"), member.allowedModes},
        {QStringLiteral("남은분"), member.remainingMinutes},
        {QStringLiteral("남은일"), member.remainingDays},
    };
}

// Absent fields fail like wrong ones, because an empty optional equals no string. The login passes
// false for sessionCapability and so needs no stream_engine_capability.
bool hasCommonFields(const StandinRequest &request, bool sessionCapability)
{
    if (request.value(QStringLiteral("dk")) != QStringLiteral("kavnir") ||
        field(request, QStringLiteral("client_version")).isEmpty() ||
        request.value(QStringLiteral("game_mode_schema")) != QStringLiteral("2")) {
        return false;
    }
    return !sessionCapability ||
           request.value(QStringLiteral("stream_engine_capability")) == QStringLiteral("gd1");
}

} // namespace

// The control channel is built from m_server and m_state, so the class declares it after both.
// Members are initialised in declaration order and destroyed in reverse, which keeps the two alive
// for as long as the channel.
StandinService::StandinService(StandinState state, QObject *parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_controlChannel(std::make_unique<StandinControlChannel>(m_server, m_state))
{
    // The server upgrades only a request that some route takes; the socket itself then
    // goes to the push channel, so the route answers nothing.
    m_server.route(clientPath + QStringLiteral("ws"), QHttpServerRequest::Method::Get,
                   [](const QHttpServerRequest &, QHttpServerResponder &&) {});
    for (const QString &file : {loginFile, sessionFile, waitQueueFile}) {
        m_server.route(
            clientPath + file, QHttpServerRequest::Method::Post,
            [this, file](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                handle(file, request, std::move(responder));
            });
    }
}

StandinService::~StandinService() = default;

// A stored port of 0 counts as failure. baseUrl and socketUrl read the same field, so they are
// usable once this has returned true.
bool StandinService::listen(quint16 port, const QString &certificateFile, const QString &keyFile)
{
    m_port = listenOverTls(m_server, port, certificateFile, keyFile);
    return m_port != 0;
}

QUrl StandinService::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(m_port));
}

QString StandinService::socketUrl() const
{
    // The path repeats clientPath and the ws route of the constructor, so these must change
    // together.
    return QStringLiteral("wss://127.0.0.1:%1/client/kavnirv4/ws").arg(m_port);
}

void StandinService::setSessionHandler(const QString &op, Handler handler)
{
    m_sessionHandlers.insert(op, std::move(handler));
}

void StandinService::setWaitQueueHandler(const QString &op, Handler handler)
{
    m_waitQueueHandlers.insert(op, std::move(handler));
}

// A second fault for the same target replaces the first, along with its remaining count.
void StandinService::setFault(const QString &target, const StandinFault &fault)
{
    m_faults.insert(target, fault);
}

void StandinService::routeGet(const QString &file, RawHandler handler)
{
    m_server.route(clientPath + file, QHttpServerRequest::Method::Get,
                   [handler = std::move(handler)](const QHttpServerRequest &request,
                                                  QHttpServerResponder &&responder) {
                       handler(request, std::move(responder));
                   });
}

void StandinService::routeGetPath(const QString &path, RawHandler handler)
{
    m_server.route(path, QHttpServerRequest::Method::Get,
                   [handler = std::move(handler)](const QHttpServerRequest &request,
                                                  QHttpServerResponder &&responder) {
                       handler(request, std::move(responder));
                   });
}

void StandinService::routePost(const QString &file, RawHandler handler)
{
    m_server.route(clientPath + file, QHttpServerRequest::Method::Post,
                   [handler = std::move(handler)](const QHttpServerRequest &request,
                                                  QHttpServerResponder &&responder) {
                       handler(request, std::move(responder));
                   });
}

// A delayed reply that is already waiting holds its own copy of the fault and is not affected.
void StandinService::clearFaults()
{
    m_faults.clear();
}

QJsonObject StandinService::refusal(const QString &code, const QString &message)
{
    return QJsonObject{{QStringLiteral("ok"), false},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("msg"), message}};
}

QJsonObject StandinService::sessionGone()
{
    return QJsonObject{{QStringLiteral("ok"), false},
                       {QStringLiteral("gone"), true},
                       {QStringLiteral("code"), QStringLiteral("SESSION_GONE")},
                       {QStringLiteral("msg"), QStringLiteral("세션을 찾을 수 없습니다.")}};
}

QJsonObject StandinService::ownerChanged()
{
    return QJsonObject{{QStringLiteral("ok"), false},
                       {QStringLiteral("moved"), true},
                       {QStringLiteral("code"), QStringLiteral("SESSION_OWNER_CHANGED")}};
}

void StandinService::handle(const QString &file, const QHttpServerRequest &request,
                            QHttpServerResponder &&responder)
{
    StandinRequest received{file, decodeForm(request.body())};
    m_requests.append(received);
    // The operation runs before the fault is taken, so its effects stand even if the reply is
    // dropped. A dropped start may already have taken its seat, and a repeat with the same
    // non-empty start key then gets the stored reply.
    const QJsonObject object = answer(received);
    const std::optional<StandinFault> fault = takeFault(received);
    Q_EMIT requestHandled(QStringLiteral("POST %1 op=%2 userid=%3 -> %4")
                              .arg(file, received.op(),
                                   received.value(QStringLiteral("userid")).value_or(QString()),
                                   fault && fault->dropConnection ? QStringLiteral("dropped")
                                   : fault && fault->httpStatus ? QString::number(fault->httpStatus)
                                                                : QStringLiteral("200")));

    // Shared by the immediate and the delayed path. The QPointer turns null when the socket is
    // deleted, so nothing is written for a client that left during the delay.
    const auto deliver = [](QHttpServerResponder &out, QPointer<QTcpSocket> socket,
                            const std::optional<StandinFault> &fault, const Reply &reply) {
        if (!socket)
            return; // the client gave up meanwhile
        if (fault && fault->dropConnection) {
            socket->abort();
            return;
        }
        write(out, reply);
    };
    const Reply reply = makeReply(object, fault);
    QPointer<QTcpSocket> socket = responder.socket();
    if (!fault || fault->delay.count() <= 0) {
        deliver(responder, socket, fault, reply);
        return;
    }
    // The responder can be moved but not copied, so a shared pointer keeps it alive in the
    // callback until the timer fires. With the service as context object, the callback does not
    // run once the service is destroyed.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QTimer::singleShot(fault->delay, this, [held, socket, fault, reply, deliver, this] {
        // A delayed reply carries the time it leaves, as a slow server's would.
        Reply late = reply;
        // The date alone is made anew. Status and body stay as they were when the request was
        // handled, so a remaining time in the body can be older than the date.
        late.date = makeReply({}, fault).date;
        deliver(*held, socket, fault, late);
    });
}

QJsonObject StandinService::answer(const StandinRequest &request)
{
    if (request.file == loginFile)
        return login(request);
    if (request.file == sessionFile)
        return front(request, m_sessionHandlers, false);
    return front(request, m_waitQueueHandlers, true);
}

QJsonObject StandinService::login(const StandinRequest &request)
{
    if (!hasCommonFields(request, false))
        return refusal(QStringLiteral("BAD_REQUEST"),
                       QStringLiteral("요청 형식이 올바르지 않습니다."));
    StandinMember *member = m_state.member(field(request, QStringLiteral("userid")));
    // An unknown member and a wrong password give the same refusal; a missing password counts as
    // wrong.
    if (!member || request.value(QStringLiteral("userpw")) != member->password) {
        return refusal(QStringLiteral("LOGIN_FAILED"),
                       QStringLiteral("아이디 또는 비밀번호가 올바르지 않습니다."));
    }
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("msg"), QStringLiteral("로그인 성공")},
                       {QStringLiteral("data"), loginData(*member)}};
}

// Checks go from the form to the member to the op, and the first failure decides the code: an
// unknown op from an unknown member gets MEMBER_NOT_FOUND. A handler can therefore rely on an
// existing member, which it gets by reference and may change.
QJsonObject StandinService::front(const StandinRequest &request,
                                  const QHash<QString, Handler> &handlers, bool waitQueue)
{
    if (!hasCommonFields(request, true) ||
        (waitQueue && request.value(QStringLiteral("wait_queue_schema")) != QStringLiteral("1"))) {
        return refusal(QStringLiteral("BAD_REQUEST"),
                       QStringLiteral("요청 형식이 올바르지 않습니다."));
    }
    StandinMember *member = m_state.member(field(request, QStringLiteral("userid")));
    if (!member)
        return refusal(QStringLiteral("MEMBER_NOT_FOUND"),
                       QStringLiteral("회원 정보를 찾을 수 없습니다."));
    const auto password = request.value(QStringLiteral("userpw"));
    // Operations may leave the password out; one that is sent must match.
    if (password && *password != member->password)
        return refusal(QStringLiteral("AUTH_FAILED"),
                       QStringLiteral("비밀번호가 올바르지 않습니다."));
    const auto handler = handlers.constFind(request.op());
    if (handler == handlers.constEnd())
        return refusal(QStringLiteral("UNKNOWN_OP"), QStringLiteral("지원하지 않는 요청입니다."));
    return (*handler)(*this, request, *member);
}

// At most one fault applies to a request. With times at 2, the first match lowers it to 1 and the
// second to 0, which removes the fault. A count that is 0 from the start is not lowered, so the
// fault lasts until it is replaced or cleared.
std::optional<StandinFault> StandinService::takeFault(const StandinRequest &request)
{
    for (const QString &target : {QString(request.file + u':' + request.op()), request.file}) {
        auto found = m_faults.find(target);
        if (found == m_faults.end())
            continue;
        // Copied first, because erasing the entry makes the iterator invalid.
        const StandinFault fault = *found;
        if (found->times > 0 && --found->times == 0)
            m_faults.erase(found);
        return fault;
    }
    return std::nullopt;
}

// What the fault leaves unset falls back to the normal reply: a status of 0 becomes 200, and a
// missing body becomes the compact JSON of the object. The fault's content type counts when it
// brings its own body.
StandinService::Reply StandinService::makeReply(const QJsonObject &object,
                                                const std::optional<StandinFault> &fault) const
{
    Reply reply;
    reply.status = fault && fault->httpStatus ? fault->httpStatus : 200;
    reply.body =
        fault && fault->body ? *fault->body : QJsonDocument(object).toJson(QJsonDocument::Compact);
    reply.contentType =
        fault && fault->body ? fault->contentType : QByteArray("application/json; charset=utf-8");
    // A fixed date header wins over the skew. A skew of 90000 ms puts the date 90 seconds ahead,
    // and a negative one puts it behind.
    const auto skew = fault ? fault->dateSkew : std::chrono::milliseconds(0);
    reply.date = fault && fault->dateHeader
                     ? *fault->dateHeader
                     : httpDate(QDateTime::currentDateTimeUtc().addMSecs(skew.count()));
    return reply;
}

// The length is counted in bytes of the final body, so it also fits a body set by a fault. An
// empty date leaves the Date header out of the written reply.
void StandinService::write(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    if (!reply.date.isEmpty())
        responder.writeHeader("Date", reply.date);
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeBody(reply.body);
}

} // namespace kavnir::standin
