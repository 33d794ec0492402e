#include "server/http/slowcalls.h"

#include <algorithm>

namespace {

constexpr std::string_view kMethodPrefix = "/datasnap/rest/TServerMethods1/";

// Sorted, for the binary search.
constexpr std::string_view kSlowMethods[] = {
    "AcilisEkranlarVer2",       // pictures of the opening screens
    "BakiyelerVer2",            // back-order balances of an account
    "BuyukGetir",               // the login
    "CariAra",                  // account search
    "CariEkstreVer",            // account statement
    "FaturaGetir",              // invoices
    "KampanyaliVer2",           // campaign list with prices
    "OncekiSiparisler",         // order history
    "RaporAlinanSiparisler",    // report
    "RaporEnCokSatilanStoklar", // report
    "RaporGetir",               // PDF report
    "SAnalPosPdfVer",           // PDF receipt
    "StokAraGetir",             // stock search
    "StokHareketVer",           // stock movements
    "Tahsilat",                 // collections
    "TumSiparislerVer",         // every order of the sales desk
    "TusSonuclariVer",          // key figures over the orders
    "YenilerVer2",              // new items with prices
};
static_assert(std::ranges::is_sorted(kSlowMethods));

} // namespace

bool IsSlowMethod(std::string_view method) {
    return std::ranges::binary_search(kSlowMethods, method);
}

bool IsSlowApiRequest(const HttpRequest& request) {
    std::string_view path = TargetPath(request.target());
    return request.method() == boost::beast::http::verb::post && path.starts_with(kMethodPrefix) &&
           IsSlowMethod(path.substr(kMethodPrefix.size()));
}
