#pragma once

// An in-process server for the ordering pages' tests: the real HTTP and dispatch layers over
// handlers that keep a small catalogue and basket in memory and record every call, so a test
// can see exactly what the client sent. A search finds the parts whose code or name contains
// the text (leading blanks ignored); "HEPSI" finds every part.

#include "remote/value.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class InProcessServer;

struct FakeStock {
    std::int32_t stokno = 0;
    std::string barkod, adi, marka = "BOSCH", model = "DOBLO", finishkod = "FK", indirimyazi;
    std::int32_t k = 0, y = 0, durum = 1, resim = 1;
    double kdv = 20; // a floating-point column, as the real server sends it
    double fiyat = 100, listefiyat1 = 100, kampfiyat = 0, netfiyat = 100, kdvdahil = 120;
    double ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0;
};

struct FakeLine {
    std::int32_t sirano = 0, sec = 0, stokno = 0;
    std::string barkod, stokadi;
    double miktar = 1, birimfiyat = 0, kdv = 20, ind1 = 0, ind2 = 0, ind3 = 0, ind4 = 0;
    double tutar = 0, indirimtutar = 0, vergitutari = 0;
};

struct FakeCall {
    std::string method;
    std::vector<Value> inputs;
};

struct FakeCargoCompany {
    std::int32_t sirano;
    std::string adi, uyari;
};

class FakeOrderServer {
public:
    FakeOrderServer();
    ~FakeOrderServer();

    unsigned short Port() const;

    // The state; lock Mutex() while a client may be calling.
    std::mutex& Mutex() { return mutex_; }
    std::vector<FakeStock> stocks;
    std::vector<FakeLine> basket;
    std::vector<std::pair<std::int32_t, std::string>> deliveryTypes{{1, "Gel Al"}, {2, "Kargo ile"}};
    std::vector<std::pair<std::int32_t, std::string>> cargoTypes{
        {10, "Anlaşmalı"}, {20, "Tek Firma"}, {30, "Boş Tür"}};
    // Companies by cargo type.
    std::vector<std::pair<std::int32_t, FakeCargoCompany>> companies{
        {10, {101, "Yurtiçi", "Ertesi gün teslim"}},
        {10, {102, "Aras", "Pazartesi yok"}},
        {20, {201, "MNG", "Tek firma notu"}}};
    bool orderResult = true;
    std::string overdueText;
    std::string picture;          // ResimVer5 stream
    std::int64_t pictureSize = 0; // ResimVer5 boy
    bool searchWithoutInd1 = false;
    bool selectionFails = false; // SepetSecimGuncelle raises an error
    // SepetEkle2, SepetGuncelle2, SepetSatirSil and SepetHepsiniSil answer 0 and change
    // nothing, as the server does for a user who may not act for the account.
    bool basketRefuses = false;
    std::int32_t nextSirano = 500;

    // Adds a basket line with amounts computed as the server does.
    FakeLine& AddLine(const FakeStock& stock, double miktar, std::int32_t sec);

    std::vector<FakeCall> Calls() const;
    std::vector<FakeCall> Calls(const std::string& method) const;
    void ClearCalls();

private:
    void Record(const std::string& method, const std::vector<Value>& inputs);
    mutable std::mutex mutex_;
    std::vector<FakeCall> calls_;
    std::unique_ptr<InProcessServer> server_;
};

// Test helpers for values.
std::int32_t AsInt(const Value& v);
double AsDouble(const Value& v);
std::string AsText(const Value& v);
