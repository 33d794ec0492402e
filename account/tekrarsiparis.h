#pragma once

#include <cstdint>

class DSConnection;
class TSonucBilgisi;

// "Tekrar Sipariş" of an earlier order: asks, puts the order's lines into the basket at today's
// prices (TekrarSiparis on the connection, opened with retries), then tells how many lines went in
// and lists those that could not (parts no longer sold). True when lines went into the basket, so
// the caller has the basket reloaded.
bool TekrarSiparisVer(DSConnection& bagc, const TSonucBilgisi& bilgi, std::int32_t idno);
