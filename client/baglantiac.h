#pragma once

// Opening a server connection with retries, as every server call of the client does first,
// and the one road of a server call over it (CallServer).

#include <functional>

class DSConnection;
class TServerMethods1Client;
class TSonucBilgisi;

// Closes the connection, then tries to open it up to eleven times. After each failed attempt
// the error's own text is shown in a plain box (the caller waits until the user dismisses it),
// the connection is closed and the clock pauses 500 ms. After the eleventh failure the
// standard connection failure message follows when sonMesaj is 1. Returns whether the
// connection is open. Only the program's own errors (Error and its subclasses) are caught.
// May be called from a worker: its messages are shown on the user-interface thread.
bool BaglantiAc(DSConnection& connection, int sonMesaj);

inline constexpr int kBaglantiDenemeSayisi = 11;
inline constexpr int kBaglantiBeklemeMs = 500;

// Closes the connection when the scope ends, whatever happened there: the main connection is
// opened for one call at a time and closed again after it.
class BaglantiKapatici {
public:
    explicit BaglantiKapatici(DSConnection& connection) : connection_(connection) {}
    ~BaglantiKapatici();
    BaglantiKapatici(const BaglantiKapatici&) = delete;
    BaglantiKapatici& operator=(const BaglantiKapatici&) = delete;

private:
    DSConnection& connection_;
};

// A server call as the client makes it: BaglantiAc with the final-message flag sonMesaj; once
// the connection is open, `call` gets a method client on it, and the connection is closed after
// the call on every path (an error of the call reaches the caller after the close). Returns
// false, without calling, when the connection did not open.
using ServerCall = std::function<void(TServerMethods1Client& client)>;
bool CallServer(DSConnection& connection, int sonMesaj, const ServerCall& call);

// The same for a call that sends the login record: `call` also gets a copy of `bilgi`, taken
// before the connection opens (server calls always receive a copy of the record).
using RecordCall = std::function<void(TServerMethods1Client& client, const TSonucBilgisi& bilgi)>;
bool CallServer(DSConnection& connection, int sonMesaj, const TSonucBilgisi& bilgi, const RecordCall& call);
