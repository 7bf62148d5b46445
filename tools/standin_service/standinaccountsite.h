#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <chrono>
#include <utility>

class QHttpServerRequest;
class QHttpServerResponder;

namespace kavnir::standin {

class StandinService;

// One request of the account pages as the site received it.
struct StandinAccountRequest
{
    QString file;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;
    // The JSON body of a sign-up, or the fields of a form.
    QJsonObject json;
    QList<std::pair<QString, QString>> fields;

    QString field(const QString &key) const;
};

// A deposit order the site accepted, priced from its own product table.
struct StandinChargeOrder
{
    QString memberId;
    qint64 gameCode = 0;
    QString productLine;
    qint64 price = 0;
    qint64 minutes = 0;
    QString bank;
    QString depositor;
};

// What the site offers; tests change it before the launcher asks.
struct StandinAccountConfig
{
    // The elements of the game list as the service writes them.
    QList<QJsonValue> games;
    QJsonValue referralPayoutOn = true;
    // Product lines by game code; a game without its own list sells the standard one.
    QHash<qint64, QStringList> products;
    QStringList standardProducts;
    QStringList banks;
    // Referrers a sign-up may name besides existing members.
    QStringList shopCodes;
    // Answers of a file are held back this long.
    QHash<QString, std::chrono::milliseconds> delays;
};

// The sign-up, the game list and the time-credit files of the service: `api_register.php`
// (which adds the member to the stand-in's state), `api_product_list.php`,
// `api_charge_products.php`, `api_cs_config.php` and `api_charge_request.php`. Shares the
// service's lifetime.
class StandinAccountSite : public QObject
{
    Q_OBJECT

public:
    explicit StandinAccountSite(StandinService &service);

    StandinAccountConfig &config() { return m_config; }
    const QList<StandinAccountRequest> &requests() const { return m_requests; }
    QList<StandinAccountRequest> requestsOf(const QString &file) const;
    const QList<StandinChargeOrder> &orders() const { return m_orders; }
    QStringList productsFor(qint64 gameCode) const;

private:
    using Answer = QJsonObject (StandinAccountSite::*)(const StandinAccountRequest &);
    void serve(const QString &file, Answer answer, const QHttpServerRequest &request,
               QHttpServerResponder &&responder);
    QJsonObject gameList(const StandinAccountRequest &request);
    QJsonObject registerMember(const StandinAccountRequest &request);
    QJsonObject chargeProducts(const StandinAccountRequest &request);
    QJsonObject bankList(const StandinAccountRequest &request);
    QJsonObject chargeRequest(const StandinAccountRequest &request);

    StandinService &m_service;
    StandinAccountConfig m_config;
    QList<StandinAccountRequest> m_requests;
    QList<StandinChargeOrder> m_orders;
};

} // namespace kavnir::standin
