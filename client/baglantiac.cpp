#include "client/baglantiac.h"

#include "client/clock.h"
#include "client/messages.h"
#include "common/error.h"
#include "remote/connection.h"

#include <QString>

bool BaglantiAc(DSConnection& connection, int sonMesaj) {
    connection.Close();
    for (int attempt = 0; attempt < kBaglantiDenemeSayisi; ++attempt) {
        QString failure;
        try {
            connection.Open();
            return true;
        } catch (const Error& error) {
            failure = QString::fromUtf8(error.what());
        }
        // Shown outside the handler so the error object is not kept alive while the user reads.
        ShowMessage(failure);
        connection.Close();
        Pause(std::chrono::milliseconds(kBaglantiBeklemeMs));
    }
    if (sonMesaj == 1) {
        BaglantiHatasiGoster();
    }
    return false;
}

BaglantiKapatici::~BaglantiKapatici() {
    connection_.Close();
}
