#pragma once

#include "account/chargeoffers.h"
#include "account/memberstate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace kavnir {

class ShellPort;

// The time-credit screen: the products and deposit accounts the service offers for the
// member's game, the choice, the depositor and the deposit order with its summary.
class ChargeBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString depositor READ depositor NOTIFY changed)
    Q_PROPERTY(QVariantList productRows READ productRows NOTIFY changed)
    Q_PROPERTY(QStringList accounts READ accounts NOTIFY changed)
    Q_PROPERTY(int selectedProduct READ selectedProduct NOTIFY changed)
    Q_PROPERTY(int selectedAccount READ selectedAccount NOTIFY changed)
    Q_PROPERTY(QString selectedProductText READ selectedProductText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QVariantMap acceptedOrder READ acceptedOrder NOTIFY changed)
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY changed)
    Q_PROPERTY(QStringList confirmLines READ confirmLines NOTIFY changed)
    // The depositor field, the only one that ever asks, should take the keyboard focus.
    Q_PROPERTY(bool depositorFocusPending READ isDepositorFocusPending NOTIFY changed)

public:
    // `member` answers the logged-in member, or null when nobody is logged in.
    ChargeBinding(ShellPort &shell, std::function<const MemberState *()> member,
                  QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    QString depositor() const { return m_depositor; }
    QVariantList productRows() const;
    QStringList accounts() const { return m_accounts; }
    int selectedProduct() const { return m_selectedProduct; }
    int selectedAccount() const { return m_selectedAccount; }
    QString selectedProductText() const;
    QString statusText() const;
    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    QVariantMap acceptedOrder() const { return m_acceptedOrder; }
    bool confirmOpen() const { return m_confirmOpen; }
    QStringList confirmLines() const { return m_confirmLines; }
    bool isDepositorFocusPending() const { return m_focusDepositor; }

    // The title bar's time-credit button.
    Q_INVOKABLE void openTimeCreditScreen();
    Q_INVOKABLE void close();
    // The reload button: shows the spinner, then loads again.
    Q_INVOKABLE void loadChargeOffers();
    Q_INVOKABLE void selectProduct(int index);
    Q_INVOKABLE void selectAccount(int index);
    Q_INVOKABLE void depositorEdited(const QString &text);
    // The order button and Enter in the depositor field.
    Q_INVOKABLE void submitChargeOrder();
    Q_INVOKABLE void answerConfirmation(bool yes);
    Q_INVOKABLE void focusTaken() { m_focusDepositor = false; }

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> load(QPointer<ChargeBinding> self, quint64 generation, int gameCode,
                              bool withBanks);
    static QCoro::Task<> placeOrder(QPointer<ChargeBinding> self, quint64 generation,
                                    ChargeOrder order);
    ChargeOrder pendingOrder() const;
    bool isCurrent(quint64 generation) const { return m_open && generation == m_generation; }

    ShellPort &m_shell;
    std::function<const MemberState *()> m_member;
    bool m_open = false;
    quint64 m_generation = 0;
    QString m_depositor;
    bool m_focusDepositor = false;
    QStringList m_productLines;
    QStringList m_accounts;
    int m_selectedProduct = -1;
    int m_selectedAccount = 0;
    bool m_loading = true;
    bool m_submitting = false;
    QVariantMap m_acceptedOrder;
    bool m_confirmOpen = false;
    QStringList m_confirmLines;
};

} // namespace kavnir
