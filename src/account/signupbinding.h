#pragma once

#include "account/logincollaborators.h"
#include "account/registrationform.h"
#include "account/registrationgame.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace kavnir {

class ShellPort;

// The sign-up page: the state it draws, the game list and the account request. The
// page is opened by the login page and awaited until it closes with the new member ID
// or with none.
class SignUpBinding : public QObject, public SignUpEntrance
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId NOTIFY changed)
    Q_PROPERTY(QString referrer READ referrer NOTIFY changed)
    Q_PROPERTY(QVariantList games READ games NOTIFY changed)
    Q_PROPERTY(QVariantList featuredGames READ featuredGames NOTIFY changed)
    Q_PROPERTY(int selectedCode READ selectedCode NOTIFY changed)
    Q_PROPERTY(int selectedGameIndex READ selectedGameIndex NOTIFY changed)
    Q_PROPERTY(QString gameListMessage READ gameListMessage NOTIFY changed)
    Q_PROPERTY(bool loadingGames READ loadingGames NOTIFY changed)
    Q_PROPERTY(bool referralBonusShown READ referralBonusShown NOTIFY changed)
    Q_PROPERTY(QString formMessage READ formMessage NOTIFY changed)
    Q_PROPERTY(bool termsAgreed READ termsAgreed NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool passwordsShown READ passwordsShown NOTIFY changed)
    // The field that should take the keyboard focus.
    Q_PROPERTY(kavnir::SignUpField::Field pendingFocus READ pendingFocus NOTIFY changed)

public:
    explicit SignUpBinding(ShellPort &shell, QObject *parent = nullptr);
    ~SignUpBinding() override;

    // Opens the page and waits until it closes: the registered member ID, or none.
    QCoro::Task<std::optional<QString>> openPage();
    QCoro::Task<std::optional<QString>> openSignUpPage() override { return openPage(); }

    bool isOpen() const { return m_open; }
    QString name() const { return m_form.name; }
    QString phone() const { return m_form.phone; }
    QString memberId() const { return m_form.memberId; }
    QString referrer() const { return m_form.referrer; }
    QVariantList games() const;
    QVariantList featuredGames() const;
    int selectedCode() const { return m_form.selectedCode.value_or(-1); }
    int selectedGameIndex() const;
    QString gameListMessage() const { return m_gameListMessage; }
    bool loadingGames() const { return m_form.gamesLoading; }
    bool referralBonusShown() const { return m_referralBonus; }
    QString formMessage() const { return m_formMessage; }
    bool termsAgreed() const { return m_form.termsAgreed; }
    bool submitting() const { return m_submitting; }
    bool passwordsShown() const { return m_passwordsShown; }
    RegistrationField pendingFocus() const { return m_pendingFocus; }

    // The text fields as the member types; `field` is a pendingFocus name or "referrer".
    Q_INVOKABLE void fieldEdited(kavnir::SignUpField::Field field, const QString &text);
    Q_INVOKABLE void loadRegistrationGames();
    Q_INVOKABLE void selectGame(int code);
    Q_INVOKABLE void toggleTermsAgreed();
    Q_INVOKABLE void togglePasswordsShown();
    Q_INVOKABLE void submitRegistration();
    // The caption bar's close button and the footer's cancel button.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void focusTaken();

Q_SIGNALS:
    void changed();
    // The page closed: the registered ID, or none.
    void pageClosed(std::optional<QString> memberId);

private:
    static QCoro::Task<> loadGames(QPointer<SignUpBinding> self, quint64 generation);
    static QCoro::Task<> submit(QPointer<SignUpBinding> self, quint64 generation,
                                RegistrationAccount account);
    void closePage(std::optional<QString> memberId);
    void showRegistrationMessage(const QString &text);
    bool isCurrent(quint64 generation) const { return m_open && generation == m_generation; }

    ShellPort &m_shell;
    bool m_open = false;
    // Raised at every opening and closing; a reply of an earlier page is dropped.
    quint64 m_generation = 0;
    RegistrationInput m_form;
    QString m_gameListMessage;
    bool m_referralBonus = false;
    QString m_formMessage;
    bool m_submitting = false;
    bool m_passwordsShown = false;
    RegistrationField m_pendingFocus = RegistrationField::None;
};

} // namespace kavnir
