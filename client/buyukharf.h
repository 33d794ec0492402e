#pragma once

// Upper case as a Turkish user expects it: "i" becomes "İ" and "ı" becomes "I", every other
// letter its ordinary capital. The login fields and the wanted user name and password of a
// password-change request are typed this way.

#include <QString>
#include <QValidator>

QString TurkceBuyukHarf(const QString& text);

// Before typing followed the Turkish rule, "i" became "I": the names and passwords of users
// recorded then may hold "I" where the user now types "İ". Mapping "İ" to "I" makes the two
// forms compare equal; every other letter stays as it is.
QString NoktaliIKatla(const QString& text);

// An edit validator that turns typed and pasted letters into Turkish upper case.
class TurkceBuyukHarfDogrulayici : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};
