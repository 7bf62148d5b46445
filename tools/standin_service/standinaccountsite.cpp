/*
 * Answers the launcher's sign-up and charging requests with JSON, from a configurable table of
 * games, products and banks and from the service's shared member list. Each route leads to
 * serve(), which decodes and records the request, runs the matching answer method and sends the
 * reply at once or after a configured delay. A member added by registration can then place a
 * charge order, since both methods use the same member list. Refusals are ordinary replies with
 * "ok" set to false.
 */
#include "standinaccountsite.h"

#include "standinhttp.h"
#include "standinservice.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kavnir::standin {

namespace {

// Each name is more than a route: it also labels the recorded requests and is the key for the
// configured delays, and the registration name decides how a body is decoded.
const QString gamesFile = QStringLiteral("api_product_list.php");
const QString registerFile = QStringLiteral("api_register.php");
const QString productsFile = QStringLiteral("api_charge_products.php");
const QString bankListFile = QStringLiteral("api_cs_config.php");
const QString orderFile = QStringLiteral("api_charge_request.php");

// The code goes out as a string here, although registerMember() accepts it only as a JSON number.
QJsonObject game(int code, const QString &name, const QString &company)
{
    return QJsonObject{{QStringLiteral("게임코드"), QString::number(code)},
                       {QStringLiteral("게임이름"), name},
                       {QStringLiteral("게임회사"), company}};
}

StandinAccountConfig defaultConfig()
{
    StandinAccountConfig config;
    config.games = {game(201, QStringLiteral("리니지"), QStringLiteral("NC소프트")),
                    game(200, QStringLiteral("리니지 클래식"), QStringLiteral("NC소프트")),
                    game(108, QStringLiteral("메이플스토리"), QStringLiteral("넥슨")),
                    game(300, QStringLiteral("바람의나라"), QStringLiteral("넥슨"))};
    config.banks = {QStringLiteral("국민은행 123-45-678901 (주)카브니르"),
                    QStringLiteral("신한은행 110-222-333444 (주)카브니르")};
    config.shopCodes = {QStringLiteral("SHOP-77")};
    // A product line is split at "===" into price, base plus bonus minutes, total minutes and an
    // optional label. The total has to agree with the sum, as in 600+60 and 660, because an order
    // takes its minutes from the third part alone.
    config.standardProducts = {QStringLiteral("10,000원===600+60===660분 (11시간)===★인기"),
                               QStringLiteral("20,000원===1200+180===1380분"),
                               QStringLiteral("30,000원===1800+300===2100분"),
                               QStringLiteral("45,000원===2700+500===3200분"),
                               QStringLiteral("50,000원===3000+600===3600분"),
                               QStringLiteral("100,000원===6000+1500===7500분"),
                               QStringLiteral("200,000원===12000+3600===15600분")};
    return config;
}

// The key differs by endpoint: registration puts its message under "error", the charging and bank
// answers under "msg".
QJsonObject refusal(const QString &key, const QString &message)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {key, message}};
}

// Drops everything but the digits, so "10,000원" gives 10000 and text without digits gives 0.
// Digits from separate numbers run together, so the caller must pass one number at a time.
qint64 digitsOf(const QString &text)
{
    return QString(text).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toLongLong();
}

void writeJson(QHttpServerResponder &responder, const QJsonObject &object)
{
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    responder.writeHeader("Content-Type", "application/json; charset=utf-8");
    // The length is counted on the encoded UTF-8 bytes; a count of characters would be too small
    // for Korean text and cut the body short.
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Date", httpDate());
    responder.writeBody(body);
}

} // namespace

// Form fields come first and the first of several equal names wins, even if its value is empty.
// Otherwise the JSON body is asked, and a key found in neither gives an empty string.
QString StandinAccountRequest::field(const QString &key) const
{
    for (const auto &[name, value] : fields) {
        if (name == key)
            return value;
    }
    return json.value(key).toVariant().toString();
}

// The service becomes the parent and deletes this object, so a caller may create it with new and
// keep no pointer. The route handlers hold this object's address and depend on that shared
// lifetime.
StandinAccountSite::StandinAccountSite(StandinService &service)
    : QObject(&service)
    , m_service(service)
    , m_config(defaultConfig())
{
    const auto route = [this](const QString &file, Answer answer) {
        // File and answer are captured by value because the handler runs long after the
        // constructor's locals are gone.
        return [this, file, answer](const QHttpServerRequest &request,
                                    QHttpServerResponder &&responder) {
            serve(file, answer, request, std::move(responder));
        };
    };
    service.routeGet(gamesFile, route(gamesFile, &StandinAccountSite::gameList));
    service.routePost(registerFile, route(registerFile, &StandinAccountSite::registerMember));
    service.routePost(productsFile, route(productsFile, &StandinAccountSite::chargeProducts));
    service.routePost(bankListFile, route(bankListFile, &StandinAccountSite::bankList));
    service.routePost(orderFile, route(orderFile, &StandinAccountSite::chargeRequest));
}

QStringList StandinAccountSite::productsFor(qint64 gameCode) const
{
    // A game without an entry of its own sells the standard products, whereas one with an empty
    // list sells nothing. The product list and the order check both come through here, so what is
    // offered is also what is accepted.
    return m_config.products.value(gameCode, m_config.standardProducts);
}

QList<StandinAccountRequest> StandinAccountSite::requestsOf(const QString &file) const
{
    QList<StandinAccountRequest> found;
    for (const StandinAccountRequest &request : m_requests) {
        if (request.file == file)
            found.append(request);
    }
    return found;
}

// Takes each request of this site through the same steps: decode, record, answer, reply. The
// answer is worked out before any delay, so a new member or order already exists while its reply
// is still being held back.
void StandinAccountSite::serve(const QString &file, Answer answer,
                               const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    StandinAccountRequest received{file, QUrlQuery(request.url()), {}, {}, {}};
    // Header names are case-insensitive in HTTP, so they are stored in lower case for lookups.
    for (const auto &[name, value] : request.headers())
        received.headers.insert(name.toLower(), value);
    // Only registration sends JSON; the other POST requests are forms. A body that does not parse
    // becomes an empty object, which registerMember() then refuses.
    if (file == registerFile)
        received.json = QJsonDocument::fromJson(request.body()).object();
    else if (request.method() == QHttpServerRequest::Method::Post)
        received.fields = decodeForm(request.body());
    // Recorded before it is answered, so refused requests are in the list too.
    m_requests.append(received);
    const QJsonObject reply = (this->*answer)(received);
    const std::chrono::milliseconds delay = m_config.delays.value(file);
    if (delay.count() <= 0) {
        writeJson(responder, reply);
        return;
    }
    // The responder can only be moved, so a shared pointer keeps it alive until the timer fires.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // Becomes null if the connection is deleted during the delay, in which case the reply is
    // dropped instead of written to a dead socket.
    QPointer<QTcpSocket> socket = held->socket();
    QTimer::singleShot(delay, this, [held, socket, reply] {
        if (socket)
            writeJson(*held, reply);
    });
}

QJsonObject StandinAccountSite::gameList(const StandinAccountRequest &)
{
    QJsonArray list;
    for (const QJsonValue &each : m_config.games)
        list.append(each);
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("list"), list},
                       {QStringLiteral("referral_payout_on"), m_config.referralPayoutOn}};
}

// Checks the form, then the user id, then the referrer, and appends the member only when all have
// passed, so a refusal leaves the member list unchanged.
QJsonObject StandinAccountSite::registerMember(const StandinAccountRequest &request)
{
    const QJsonObject &body = request.json;
    const QString userId = body.value(QStringLiteral("userid")).toString();
    const QString password = body.value(QStringLiteral("userpw")).toString();
    const QString name = body.value(QStringLiteral("고객명")).toString();
    const QString phone = body.value(QStringLiteral("회원전화1")).toString();
    const QString referrer = body.value(QStringLiteral("추천인")).toString();
    // One letter and 3 to 14 letters or digits make an id of 4 to 15 characters: "abcd" fits,
    // "abc" and "1abc" do not.
    static const QRegularExpression idForm(QStringLiteral("^[A-Za-z][A-Za-z0-9]{3,14}$"));
    if (body.value(QStringLiteral("딜러키")).toString() != QStringLiteral("kavnir") ||
        !idForm.match(userId).hasMatch() || password.size() < 4 || name.size() < 2 ||
        phone.size() < 10 || !body.value(QStringLiteral("게임코드")).isDouble()) {
        return refusal(QStringLiteral("error"), QStringLiteral("가입 정보가 올바르지 않습니다."));
    }
    if (m_service.state().member(userId))
        return refusal(QStringLiteral("error"), QStringLiteral("이미 사용 중인 아이디입니다."));
    // The referrer is optional; if given, it must be an existing member's id or one of the shop
    // codes.
    if (!referrer.isEmpty() && !m_service.state().member(referrer) &&
        !m_config.shopCodes.contains(referrer)) {
        return refusal(QStringLiteral("error"),
                       QStringLiteral("추천인 아이디 또는 업체 코드를 찾을 수 없습니다."));
    }
    StandinMember member;
    member.userId = userId;
    member.password = password;
    member.name = name;
    member.phone = phone;
    member.game = body.value(QStringLiteral("게임이름")).toString();
    member.gameCode = body.value(QStringLiteral("게임코드")).toInteger();
    member.allowedModes = QJsonArray{11};
    m_service.state().members().append(member);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonObject StandinAccountSite::chargeProducts(const StandinAccountRequest &request)
{
    if (request.field(QStringLiteral("dk")) != QStringLiteral("kavnir"))
        return refusal(QStringLiteral("msg"), QStringLiteral("요청 형식이 올바르지 않습니다."));
    QJsonArray lines;
    // A missing or non-numeric game code reads as 0, which gets the standard products unless 0 has
    // its own entry.
    for (const QString &line : productsFor(request.field(QStringLiteral("gameCode")).toLongLong()))
        lines.append(line);
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("lines"), lines}};
}

QJsonObject StandinAccountSite::bankList(const StandinAccountRequest &request)
{
    if (request.field(QStringLiteral("cmd")) != QStringLiteral("get_banklist"))
        return refusal(QStringLiteral("msg"), QStringLiteral("지원하지 않는 요청입니다."));
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("banks"), QJsonArray::fromStringList(m_config.banks)}};
}

QJsonObject StandinAccountSite::chargeRequest(const StandinAccountRequest &request)
{
    // The result may be null, so it is tested below before its first use. The game code for the
    // price table then comes from this member, not from the form.
    const StandinMember *member = m_service.state().member(request.field(QStringLiteral("userid")));
    if (request.field(QStringLiteral("dk")) != QStringLiteral("kavnir") || !member)
        return refusal(QStringLiteral("msg"), QStringLiteral("회원 정보를 찾을 수 없습니다."));
    const QString line = request.field(QStringLiteral("관리메모"));
    // The price and the minutes come from the service's own table, never from the form.
    if (!productsFor(member->gameCode).contains(line))
        return refusal(QStringLiteral("msg"), QStringLiteral("판매하지 않는 상품입니다."));
    const QString bank = request.field(QStringLiteral("우리계좌"));
    if (!m_config.banks.contains(bank))
        return refusal(QStringLiteral("msg"), QStringLiteral("입금 계좌를 확인해 주세요."));
    const QString depositor = request.field(QStringLiteral("입금자명")).trimmed();
    if (depositor.isEmpty())
        return refusal(QStringLiteral("msg"), QStringLiteral("입금자명을 입력해 주세요."));
    const QStringList fields = line.split(QStringLiteral("==="));
    // Only the first word of the third part is read: "660분 (11시간)" is cut to "660분" and gives 660,
    // where the full text would give 66011. The order is only recorded; no minutes are credited
    // here.
    m_orders.append(StandinChargeOrder{
        member->userId, member->gameCode, line, digitsOf(fields.value(0)),
        digitsOf(fields.value(2).trimmed().section(u' ', 0, 0)), bank, depositor});
    return QJsonObject{{QStringLiteral("ok"), true}};
}

} // namespace kavnir::standin
