// Writes the seed corpora of the fuzz targets: for every method of the catalogue a real call
// (plausible inputs for the demo dealer), the demo server's real answer to it, and the same call
// as a whole HTTP request; beside them requests of the web host's pages.
//
// Usage: fuzz_seedcorpus OUTPUT_FOLDER   (makes calldecoder/, answerdecoder/ and httprequest/ in it)
#include "fuzz/fuzzsupport.h"
#include "remote/authorization.h"
#include "remote/records.h"
#include "remote/wire.h"
#include "server/rpc/dispatch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

std::string HttpPost(const std::string& target, const std::string& type, const std::string& body,
                     const std::string& extraHeaders = "") {
    return "POST " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1:9090\r\nUser-Agent: zubra-b2b\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

std::string HttpGet(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seedcorpus OUTPUT_FOLDER\n");
        return 2;
    }
    fs::path out = argv[1];
    fs::path calls = out / "calldecoder", answers = out / "answerdecoder", requests = out / "httprequest";
    for (const fs::path& folder : {calls, answers, requests}) {
        fs::create_directories(folder);
    }
    DemoServer demo = OpenDemoServer();

    // The demo dealer's login record, as the login dialog gets it.
    const MethodSpec& login = *FindMethod("BuyukGetir");
    CallContext loginCall;
    loginCall.authorization = BasicAuthorization("BAYI3", "1234");
    RpcAnswer loginAnswer =
        Dispatch(*demo.registry, login.name, EncodeCall(login, {std::string("DEMO-BAYI3")}), loginCall);
    auto record = std::dynamic_pointer_cast<TSonucBilgisi>(
        std::get<ObjectPtr>(DecodeAnswer(login, loginAnswer.body).back()));
    record->SetBILGISAYARID("DEMO-BAYI3");
    std::int32_t account = record->CARINO();

    int answered = 0;
    for (const MethodSpec& method : AllMethods()) {
        std::string name(method.name);
        std::string body = EncodeCall(method, SampleInputs(method, record, account));
        // Every call in the dealer's session, so the answers are the methods' own.
        CallContext call;
        call.authorization = BearerAuthorization(loginCall.newSession);
        RpcAnswer answer = Dispatch(*demo.registry, method.name, body, call);
        answered += answer.status == 200 ? 1 : 0;
        Write(calls, name, name + "\n" + body);
        Write(answers, name, name + "\n" + answer.body);
        // The HTTP target puts its own session's token in place of the placeholder; the login
        // carries the demo dealer's name and password instead.
        const std::string credentials = name == "BuyukGetir"
                                            ? "Authorization: " + BasicAuthorization("BAYI3", "1234") + "\r\n"
                                            : std::string("Authorization: Bearer FUZZ-SESSION\r\n");
        Write(requests, name,
              HttpPost("/datasnap/rest/TServerMethods1/" + name, "application/json", body, credentials));
    }
    Write(requests, "health", HttpGet("/datasnap/rest/health"));
    Write(requests, "picture", HttpGet("/resimgoster.ashx?id=2"));
    Write(requests, "payment",
          HttpGet("/dodivakart.html?carino=57&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50"));
    Write(requests, "formpage", HttpGet("/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-1"));
    Write(requests, "form",
          HttpPost("/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-1", "application/x-www-form-urlencoded",
                   "firmaadi=%C3%96RNEK+OTO&yetkili=Ali&telefon=02121234567&mail=a%40b.com&sehir=ANKARA"));
    Write(requests, "setup", HttpGet("/exe/ZubraGroupSetup.exe"));
    std::printf("%zu methods, %d answered 200\n", AllMethods().size(), answered);
    return 0;
}
