/*
 * Turns demo computer identities into demo user names and logs a user in on a clone of the
 * connection. The login asks BuyukGetir for the identity with the given credentials and writes the
 * identity back into a non-null answer.
 */
#include "tests/server/demologin.h"

#include "remote/servermethods.h"

std::string DemoUser(const std::string& identity) {
    if (identity.starts_with("DEMO-CARI-")) {
        // substr(10) drops the "DEMO-CARI-" prefix.
        return "BAYI" + identity.substr(10);
    }
    return identity.starts_with("DEMO-") ? identity.substr(5) : identity;
}

std::shared_ptr<TSonucBilgisi> LogIn(DSConnection& connection, const std::string& identity,
                                     const std::string& user, const std::string& password) {
    std::unique_ptr<DSConnection> login = connection.CloneConnection();
    login->SetLogin(user, password);
    login->Open();
    TServerMethods1Client client(login.get());
    std::shared_ptr<TSonucBilgisi> record = client.BuyukGetir(identity);
    if (record) {
        record->SetBILGISAYARID(identity);
    }
    return record;
}
