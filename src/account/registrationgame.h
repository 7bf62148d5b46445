#pragma once

#include <QList>
#include <QString>

namespace kavnir {

// A game a new member can sign up for.
struct RegistrationGame
{
    int code = 0;
    QString name;
    QString company;

    friend bool operator==(const RegistrationGame &, const RegistrationGame &) = default;
};

// The quick-pick cards of the sign-up page, in the order they are laid out.
QList<RegistrationGame> featuredRegistrationGames();

} // namespace kavnir
