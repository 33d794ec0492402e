/*
 * Opens a server connection with a fixed number of retries and runs one server call over it. The
 * closer object closes the connection again on every path, including an exception thrown by the
 * call. The variant that sends the login record copies the record first and then takes the same
 * road.
 */
#include "client/baglantiac.h"

#include "client/clock.h"
#include "client/messages.h"
#include "common/error.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QString>

bool BaglantiAc(DSConnection& connection, int sonMesaj) {
    // Closing first means each run of attempts starts from a closed connection, whatever state an
    // earlier call left it in.
    connection.Close();
    for (int attempt = 0; attempt < kBaglantiDenemeSayisi; ++attempt) {
        QString failure;
        try {
            connection.Open();
            return true;
        } catch (const Error& error) {
            failure = HataMetni(error); // in the program's words, not the system's
        }
        // Shown outside the handler so the error object is not kept alive while the user reads.
        ShowMessage(failure);
        connection.Close();
        Pause(std::chrono::milliseconds(kBaglantiBeklemeMs));
    }
    // Only a flag of exactly 1 shows the final message; 0 or any other value gives up silently.
    if (sonMesaj == 1) {
        BaglantiHatasiGoster();
    }
    return false;
}

BaglantiKapatici::~BaglantiKapatici() {
    connection_.Close();
}

bool CallServer(DSConnection& connection, int sonMesaj, const ServerCall& call) {
    if (!BaglantiAc(connection, sonMesaj)) {
        return false;
    }
    // It is declared before the method client, so the client is destroyed first and the connection
    // closes after it, on return or on an exception from call.
    BaglantiKapatici kapat{connection};
    TServerMethods1Client client(&connection);
    call(client);
    return true;
}

bool CallServer(DSConnection& connection, int sonMesaj, const TSonucBilgisi& bilgi, const RecordCall& call) {
    TSonucBilgisi kopya;
    kopya.Kopyala(bilgi);
    return CallServer(connection, sonMesaj, [&](TServerMethods1Client& client) { call(client, kopya); });
}
