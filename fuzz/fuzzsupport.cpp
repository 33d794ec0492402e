/*
 * Helpers shared by the fuzz targets and the seed corpus maker. They split a fuzz input into a
 * method name and a body, open a seeded demo server in a fresh temporary folder, and build call
 * inputs for a catalogue method. The demo folder lives until the process exits.
 */
#include "fuzz/fuzzsupport.h"

#include "server/rpc/registry.h"
#include "server/services/services.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

MethodAndBody SplitMethodAndBody(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only the first line break splits the input; the body keeps any later ones. With no line
    // break the method is empty and the whole input is the body. The method view points into data,
    // so it is valid only while data is.
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
        return {{}, std::string(text)};
    }
    return {text.substr(0, newline), std::string(text.substr(newline + 1))};
}

namespace {

std::string TemporaryFolder() {
    // ZUBRA_FUZZ_TMP overrides the base folder. mkdtemp fills in the XXXXXX in place, so pattern
    // becomes the path of the folder it created.
    const char* base = std::getenv("ZUBRA_FUZZ_TMP");
    std::string pattern = std::string(base ? base : "/tmp") + "/zubra-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    // std::atexit takes a plain function, so the lambda captures nothing and reads the path from
    // this static.
    static std::string removeAtExit;
    removeAtExit = pattern;
    std::atexit([] {
        std::error_code ignored;
        // The error_code overload keeps a failed removal at exit from throwing.
        std::filesystem::remove_all(removeAtExit, ignored);
    });
    return pattern;
}

} // namespace

DemoServer OpenDemoServer() {
    DemoServer server;
    server.folder = TemporaryFolder();
    server.store = OpenStore("sqlite:" + server.folder + "/fuzz.db");
    Seed(*server.store, "demo", 0);
    auto registry = std::make_shared<Registry>();
    RegisterServices(*registry, server.store, ServiceConfig{});
    server.registry = registry;
    return server;
}

std::vector<Value> SampleInputs(const MethodSpec& method, const ObjectPtr& login, std::int32_t account) {
    std::vector<Value> inputs;
    for (const ParamSpec& p : method.params) {
        // Out parameters take no input, so the result holds one value per remaining parameter, in
        // catalogue order.
        if (p.out) {
            continue;
        }
        std::string_view name = p.name;
        switch (p.kind) {
        case ValueKind::Int32:
            // The account-number parameters get the dealer's account, raporno gets 6, and every
            // other Int32 gets 1.
            inputs.emplace_back(name == "carino" || name == "cario" || name == "sirano" ? account
                                : name == "raporno"                                     ? 6
                                                                                        : 1);
            break;
        case ValueKind::Int64:
            inputs.emplace_back(std::int64_t{1});
            break;
        case ValueKind::Double:
            // Dates travel as day numbers since 1899-12-30.
            inputs.emplace_back(name.starts_with("tarih") ? (name == "tarih1" ? 45000.0 : 46000.0) : 1.0);
            break;
        case ValueKind::Bool:
            inputs.emplace_back(true);
            break;
        case ValueKind::String:
            inputs.emplace_back(std::string(name == "aranan"                    ? "FREN"
                                            : name == "idsi" || name == "_idsi" ? "DEMO-BAYI3"
                                                                                : "ÖRNEK"));
            break;
        case ValueKind::Object:
            // Parameters of the login record type get the dealer's login record; every other
            // record type gets a fresh object from CreateWireObject.
            inputs.emplace_back(p.objectType == "baglantiu.TSonucBilgisi" ? login
                                                                          : CreateWireObject(p.objectType));
            break;
        default:
            // Any kind not listed above is sent as an empty value.
            inputs.emplace_back(std::monostate{});
            break;
        }
    }
    return inputs;
}
