/*
 * Holds the fixed list of server methods with their parameters and result kinds, and answers
 * lookups into it. The list is a function-local static built on the first call and never changed
 * afterwards, so the pointers and the span handed out stay valid for the rest of the program.
 * AllMethods exposes the whole list, FindMethod picks one entry by name, ValueKindName turns a
 * kind into its text, and InputCount and OutCount split a method's parameters by their out flag.
 */
#include "remote/catalogue.h"

#include <algorithm>

namespace {

using K = ValueKind;
// The wire type of the login record that many methods take as an Object parameter. It is the same
// text as BuyukGetir's result type, so the record that the login answers with is the type that
// later calls carry.
constexpr std::string_view kLogin = "baglantiu.TSonucBilgisi";

// Each entry gives the method name, then its parameters in order as name, kind, out flag and an
// optional wire type, then the result kind and, for an Object result, its wire type. In this list
// the only parameters flagged as out are the Int64 size or length parameters of the Stream
// methods, and every Object parameter names kLogin.
const std::vector<MethodSpec>& Catalogue() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // construction safe even when several threads call at once. The entries are listed in byte
    // order of their names, although FindMethod does not rely on that order.
    static const std::vector<MethodSpec> methods = {
        {"AcilisEkranlarVer2", {}, K::Object, "mobilstokunit.TAcilisEkranlariki"},
        {"AcilisREklamVer", {{"sira", K::Int32, false}}, K::Object, "mobilstokunit.TAcilisEkran"},
        {"AcilisReklamAdet", {}, K::Int32},
        {"BakiyeDegistir",
         {{"k", K::Object, false, kLogin},
          {"stokno", K::Int32, false},
          {"sepetsirano", K::Int32, false},
          {"siparissirano", K::Int32, false},
          {"Adet", K::Double, false},
          {"Bakiye", K::Double, false},
          {"barkod", K::String, false}},
         K::Int32},
        {"BakiyeDuzenle",
         {{"k", K::Object, false, kLogin},
          {"stokno", K::Int32, false},
          {"sepetsirano", K::Int32, false},
          {"siparissirano", K::Int32, false},
          {"Adet", K::Double, false},
          {"Bakiye", K::Double, false},
          {"barkod", K::String, false}},
         K::Int32},
        {"BakiyeFiyatDegistir",
         {{"k", K::Object, false, kLogin},
          {"stokno", K::Int32, false},
          {"sepetsirano", K::Int32, false},
          {"siparissirano", K::Int32, false},
          {"Adet", K::Double, false},
          {"Bakiye", K::Double, false},
          {"barkod", K::String, false},
          {"fiyat", K::Double, false},
          {"ind", K::Double, false}},
         K::Int32},
        {"BakiyelerVer2", {{"carino", K::Int32, false}}, K::Reader},
        {"BalonGetir", {{"bil", K::Object, false, kLogin}}, K::Reader},
        {"BannerResimVer", {{"size", K::Int64, true}}, K::Stream},
        {"BannerResimVer2", {{"size", K::Int64, true}}, K::Stream},
        {"BannerResimVer3", {{"size", K::Int64, true}}, K::Stream},
        {"BuyukGetir", {{"idsi", K::String, false}}, K::Object, "baglantiu.TSonucBilgisi"},
        {"CariAra", {{"bil", K::Object, false, kLogin}, {"aranan", K::String, false}}, K::Reader},
        {"CariDurumVer", {{"carino", K::Int32, false}}, K::String},
        {"CariEkstreVer", {{"carino", K::Int32, false}}, K::Reader},
        {"CariSepetVer", {{"bil", K::Object, false, kLogin}, {"n", K::Int32, false}}, K::Reader},
        {"CariVadeGunGecmismiBul", {{"carino", K::Int32, false}}, K::String},
        {"FaturaAltGetir", {{"idnosu", K::Int32, false}}, K::Reader},
        {"FaturaGetir", {{"carino", K::Int32, false}, {"idnosu", K::Int32, false}}, K::Reader},
        {"KampanyaliVer2", {{"cario", K::Int32, false}, {"satici", K::Int32, false}}, K::Packet},
        {"KargoVer", {}, K::Reader},
        {"KargolarVer", {{"gn", K::Int32, false}}, K::Reader},
        {"KayanYaziGetir", {}, K::String},
        {"MailGonserCari",
         {{"idsi", K::String, false},
          {"baslik", K::String, false},
          {"firmaadi", K::String, false},
          {"adres1", K::String, false},
          {"adres2", K::String, false},
          {"ilce", K::String, false},
          {"sehir", K::String, false},
          {"telefon", K::String, false},
          {"fax", K::String, false},
          {"vd", K::String, false},
          {"vn", K::String, false},
          {"yetkili", K::String, false},
          {"kullaniciadi", K::String, false},
          {"sifre", K::String, false},
          {"mail", K::String, false},
          {"kargoambar", K::String, false}},
         K::Int32},
        {"MailGonserCariNormal",
         {{"idsi", K::String, false},
          {"baslik", K::String, false},
          {"firmaadi", K::String, false},
          {"adres1", K::String, false},
          {"adres2", K::String, false},
          {"ilce", K::String, false},
          {"sehir", K::String, false},
          {"telefon", K::String, false},
          {"fax", K::String, false},
          {"vd", K::String, false},
          {"vn", K::String, false},
          {"yetkili", K::String, false},
          {"kullaniciadi", K::String, false},
          {"sifre", K::String, false},
          {"mail", K::String, false},
          {"kargoambar", K::String, false},
          {"konu", K::String, false}},
         K::Int32},
        {"MobilCariBilgisiGetir",
         {{"sirano", K::Int32, false}, {"_idsi", K::String, false}},
         K::Object,
         "mobilstokunit.TMobilCariBilgisi"},
        {"OncekiSiparisler", {{"carino", K::Int32, false}}, K::Reader},
        {"RaporAlinanSiparisler",
         {{"bilgi", K::Object, false, kLogin}, {"tarih1", K::Double, false}, {"tarih2", K::Double, false}},
         K::Reader},
        {"RaporEnCokSatilanStoklar",
         {{"bilgi", K::Object, false, kLogin}, {"tarih1", K::Double, false}, {"tarih2", K::Double, false}},
         K::Reader},
        {"RaporGetir",
         {{"raporno", K::Int32, false},
          {"bolum", K::Int32, false},
          {"idno", K::Int32, false},
          {"carino", K::Int32, false},
          {"saticiadi", K::String, false},
          {"tarih1", K::Double, false},
          {"tarih2", K::Double, false},
          {"size", K::Int64, true}},
         K::Stream},
        {"ResimVer5", {{"stokno", K::Int32, false}, {"boy", K::Int64, true}}, K::Stream},
        {"SAnalPosPdfVer", {{"sirano", K::Int32, false}, {"boy", K::Int64, true}}, K::Stream},
        {"SanalposSiranoVer", {{"idnosu", K::Int32, false}}, K::Int32},
        {"SepetEkle2",
         {{"bilgim", K::Object, false, kLogin},
          {"carino", K::Int32, false},
          {"stokno", K::Int32, false},
          {"barkod", K::String, false},
          {"stokadi", K::String, false},
          {"miktar", K::Double, false},
          {"kdv", K::Double, false},
          {"fiyat", K::Double, false},
          {"ind1", K::Double, false},
          {"verenid", K::Int32, false},
          {"k", K::Int32, false},
          {"ind2", K::Double, false},
          {"ind3", K::Double, false},
          {"ind4", K::Double, false}},
         K::Int32},
        {"SepetGuncelle2",
         {{"bilgim", K::Object, false, kLogin},
          {"carino", K::Int32, false},
          {"stokno", K::Int32, false},
          {"barkod", K::String, false},
          {"stokadi", K::String, false},
          {"miktar", K::Double, false},
          {"kdv", K::Double, false},
          {"fiyat", K::Double, false},
          {"ind1", K::Double, false},
          {"verenid", K::Int32, false},
          {"_sepetsirano", K::Int32, false},
          {"ind2", K::Double, false},
          {"ind3", K::Double, false},
          {"ind4", K::Double, false}},
         K::Int32},
        {"SepetHepsiniSil", {{"bilgi", K::Object, false, kLogin}}, K::Int32},
        {"SepetSatirSil",
         {{"bilgi", K::Object, false, kLogin}, {"satirno", K::Int32, false}, {"aciklamam", K::String, false}},
         K::Int32},
        {"SepetSayisi", {{"bil", K::Object, false, kLogin}}, K::Int32},
        {"SepetSecimGuncelle", {{"sirano", K::Int32, false}, {"secim", K::Int32, false}}, K::None},
        {"SepetTopluEkle",
         {{"bilgim", K::Object, false, kLogin}, {"carino", K::Int32, false}, {"satirlar", K::Packet, false}},
         K::Packet},
        {"SepetTopluKontrol",
         {{"bilgi", K::Object, false, kLogin}, {"carino", K::Int32, false}, {"kodlar", K::Packet, false}},
         K::Packet},
        {"SepetVer2", {{"carino", K::Int32, false}}, K::Packet},
        {"SiparisAyrintisi2", {{"carino", K::Int32, false}, {"idnosu", K::Int32, false}}, K::Reader},
        {"SiparisAytintisiDip",
         {{"carino", K::Int32, false}, {"siranosu", K::Int32, false}},
         K::Object,
         "baglantiu.TSiparisDipAyrinti"},
        {"SiparisKaydet",
         {{"BB", K::Object, false, kLogin},
          {"_carino", K::Int32, false},
          {"_teslim", K::Int32, false},
          {"_kargo", K::Int32, false},
          {"_aciklama", K::String, false},
          {"_verenid", K::Int32, false},
          {"_kargoyeni", K::Int32, false}},
         K::Bool},
        {"StokAraGetir", {{"kod", K::String, false}, {"bilgi", K::Object, false, kLogin}}, K::Packet},
        {"StokHareketVer", {{"carino", K::Int32, false}, {"stokno", K::Int32, false}}, K::Packet},
        {"Tahsilat", {{"idnosu", K::Int32, false}}, K::Reader},
        {"TekrarSiparis",
         {{"bilgim", K::Object, false, kLogin}, {"carino", K::Int32, false}, {"idnosu", K::Int32, false}},
         K::Packet},
        {"TeslimVer", {}, K::Reader},
        {"TumSiparislerVer", {{"carino", K::Int32, false}, {"stokno", K::Int32, false}}, K::Reader},
        {"TusSonuclariVer", {{"bil", K::Object, false, kLogin}}, K::Object, "baglantiu.TTusSonuclari"},
        {"YenilerVer2", {{"carino", K::Int32, false}}, K::Packet},
    };
    // The static vector is returned by reference, so callers never copy the list, and the
    // addresses of its elements stay fixed.
    return methods;
}

} // namespace

// The switch names every enumerator. The "?" after it is reached only by a value outside the
// enumeration, for example one made with a cast.
std::string_view ValueKindName(ValueKind kind) {
    switch (kind) {
    case K::None:
        return "None";
    case K::Int32:
        return "Int32";
    case K::Int64:
        return "Int64";
    case K::Double:
        return "Double";
    case K::Bool:
        return "Bool";
    case K::String:
        return "String";
    case K::Object:
        return "Object";
    case K::Packet:
        return "Packet";
    case K::Reader:
        return "Reader";
    case K::Stream:
        return "Stream";
    }
    return "?";
}

// Counts the parameters whose out flag is false. RaporGetir, for example, has eight parameters and
// only "size" is an out parameter, so this gives 7.
size_t MethodSpec::InputCount() const {
    return static_cast<size_t>(
        std::count_if(params.begin(), params.end(), [](const ParamSpec& p) { return !p.out; }));
}

// The count is derived from the input count, so InputCount() + OutCount() always equals
// params.size(). For RaporGetir that is 8 - 7 = 1.
size_t MethodSpec::OutCount() const {
    return params.size() - InputCount();
}

// The span views the static vector directly, so it needs no copy and never dangles.
std::span<const MethodSpec> AllMethods() {
    return Catalogue();
}

// This is a linear scan with an exact, case-sensitive comparison. It returns the address of the
// first match, so if a name were listed twice, the later entry would never be found.
const MethodSpec* FindMethod(std::string_view name) {
    for (const auto& m : Catalogue()) {
        if (m.name == name) {
            return &m;
        }
    }
    return nullptr;
}
