#include "account/historycall.h"

#include "client/messages.h"
#include "common/error.h"
#include "remote/connection.h"

#include <QString>

bool HataGostererekCagir(const std::function<void()>& call) {
    QString failure;
    try {
        call();
        return true;
    } catch (const Error& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Shown outside the handler so the error object is not kept alive while the user reads.
    ShowApplicationError(failure);
    return false;
}

bool TekDenemeyleCagir(DSConnection& connection, const std::function<void()>& call) {
    struct Closer {
        DSConnection& connection;
        ~Closer() { connection.Close(); }
    } closer{connection};
    return HataGostererekCagir([&] {
        connection.Open();
        call();
    });
}
