/*
 * Wraps catalogue-listed remote methods as typed C++ calls over a DSConnection. Each
 * TServerMethods1Client method passes its arguments to Run. On first use, Run finds the method
 * with FindMethod, builds a DSServerMethodCommand and keeps it both in that method's own member
 * and in prepared_; later calls reuse it. A command holds one Value slot per declared parameter
 * plus one for any result, with the input slots first, filled by SetParameter. ExecuteUpdate sends
 * those inputs and writes the answer into the slots after them, so each wrapper reads its outputs
 * by position, starting at its input count.
 */
#include "remote/servermethods.h"

#include "common/error.h"
#include "remote/catalogue.h"
#include "remote/transport.h"

#include <utility>

namespace {

// Builds a new TSonucBilgisi and fills it from source with Kopyala, so the command's input slot
// refers to its own object rather than to the caller's, which is only borrowed for the call.
// Wrapping it as ObjectPtr lets it sit in the Value variant.
Value CopyOf(const TSonucBilgisi& source) {
    auto copy = std::make_shared<TSonucBilgisi>();
    copy->Kopyala(source);
    return ObjectPtr(std::move(copy));
}

// Reads an object output slot and downcasts it to the type the wrapper expects. std::get throws
// std::bad_variant_access if the slot holds another alternative, such as the std::monostate that
// ExecuteUpdate leaves when the answer is shorter than the output slots. The dynamic cast yields
// null rather than throwing.
template <typename T> std::shared_ptr<T> ObjectAt(const DSServerMethodCommand& command, size_t position) {
    // The wire checked the type against the catalogue, so the cast only fails for nil.
    return std::dynamic_pointer_cast<T>(std::get<ObjectPtr>(command.Parameter(position)));
}

} // namespace

// text_ is the qualified name used in every error message. The slot count is all declared
// parameters plus one for a non-None result, so a spec with two params and a result gets three
// slots, indices 0 to 2, all default-constructed Values. The connection is held by reference, so
// it must outlive the command.
DSServerMethodCommand::DSServerMethodCommand(DSConnection& connection, const MethodSpec& method)
    : connection_(connection), method_(method), text_("TServerMethods1." + std::string(method.name)),
      parameters_(method.params.size() + (method.result != ValueKind::None ? 1 : 0)) {}

// Only the first InputCount slots can be written from outside; output slots change only through
// ExecuteUpdate. With InputCount 3, positions 0 to 2 are accepted and position 3 throws CallError.
void DSServerMethodCommand::SetParameter(size_t position, Value value) {
    if (position >= method_.InputCount()) {
        throw CallError(text_ + ": parameter " + std::to_string(position) + " is not an input");
    }
    parameters_[position] = std::move(value);
}

// Bounds are checked against all slots, inputs and outputs alike. The returned reference stays
// valid for the command's life because this code never resizes the vector after construction. Its
// value is replaced by the next ExecuteUpdate, so callers copy what they need before running
// again.
const Value& DSServerMethodCommand::Parameter(size_t position) const {
    if (position >= parameters_.size()) {
        throw CallError(text_ + ": no parameter " + std::to_string(position));
    }
    return parameters_[position];
}

void DSServerMethodCommand::ExecuteUpdate() {
    // Clears every output slot first, so a value from an earlier run cannot be read back when this
    // answer leaves that slot unfilled.
    size_t inputs = method_.InputCount();
    for (size_t i = inputs; i < parameters_.size(); ++i) {
        parameters_[i] = std::monostate{};
    }
    // Counted before the call, so a call that throws still counts.
    ++executions_;
    // Only the input slots are copied out and sent; output slots are never sent to the server.
    std::vector<Value> answer = CallServerMethod(
        connection_, method_,
        std::vector<Value>(parameters_.begin(), parameters_.begin() + static_cast<std::ptrdiff_t>(inputs)));
    // answer[i] lands in slot inputs + i. With one input, answer[0] goes to slot 1 and answer[1]
    // to slot 2.
    for (size_t i = 0; i < answer.size(); ++i) {
        parameters_[inputs + i] = std::move(answer[i]);
    }
}

TServerMethods1Client::TServerMethods1Client(DSConnection* connection) : FDBXConnection(connection) {
    // A null connection is refused here because Run dereferences FDBXConnection for every new
    // command without checking it again.
    if (connection == nullptr) {
        throw CallError("TServerMethods1Client needs a connection");
    }
}

TServerMethods1Client::~TServerMethods1Client() = default;

// Linear search over prepared_ in the order methods were first run. Returns null for a method
// never run through Run, even if it is in the catalogue.
const DSServerMethodCommand* TServerMethods1Client::Command(std::string_view method) const {
    for (const auto& [name, command] : prepared_) {
        if (name == method) {
            return command;
        }
    }
    return nullptr;
}

// Counts methods prepared so far. A method counts from the first Run that builds its command, even
// if setting its inputs or executing it then throws.
size_t TServerMethods1Client::PreparedCommandCount() const {
    return prepared_.size();
}

// command is the per-method cache member, passed by reference so the first call can fill it. If
// FindMethod fails, command stays empty and the next call repeats the lookup. Inputs are set by
// position from 0, so their order must match the catalogue. Passing more inputs than InputCount
// makes SetParameter throw, and input slots past inputs.size() are not touched here.
DSServerMethodCommand& TServerMethods1Client::Run(std::unique_ptr<DSServerMethodCommand>& command,
                                                  std::string_view method, std::vector<Value> inputs) {
    if (!command) {
        const MethodSpec* spec = FindMethod(method);
        if (spec == nullptr) {
            throw CallError("TServerMethods1." + std::string(method) + " is not in the catalogue");
        }
        command = std::make_unique<DSServerMethodCommand>(*FDBXConnection, *spec);
        // Recorded right after creation and before any input is set, so a command whose first
        // execution fails still stays cached and listed.
        prepared_.emplace_back(spec->name, command.get());
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        command->SetParameter(i, std::move(inputs[i]));
    }
    // If CallServerMethod throws, the exception leaves Run with this command's output slots
    // already cleared.
    command->ExecuteUpdate();
    return *command;
}

std::shared_ptr<TAcilisEkranlariki> TServerMethods1Client::AcilisEkranlarVer2() {
    // There are no inputs, so the result is answer[0] in slot 0.
    auto& command = Run(FAcilisEkranlarVer2Command, "AcilisEkranlarVer2", {});
    return ObjectAt<TAcilisEkranlariki>(command, 0);
}

std::shared_ptr<TAcilisEkran> TServerMethods1Client::AcilisREklamVer(std::int32_t sira) {
    // sira fills slot 0, so the result sits in slot 1.
    auto& command = Run(FAcilisREklamVerCommand, "AcilisREklamVer", {Value(sira)});
    return ObjectAt<TAcilisEkran>(command, 1);
}

std::int32_t TServerMethods1Client::AcilisReklamAdet() {
    auto& command = Run(FAcilisReklamAdetCommand, "AcilisReklamAdet", {});
    // std::get needs the slot to hold exactly std::int32_t; any other alternative throws
    // std::bad_variant_access.
    return std::get<std::int32_t>(command.Parameter(0));
}

std::int32_t TServerMethods1Client::BakiyeDegistir(const TSonucBilgisi& k, std::int32_t stokno,
                                                   std::int32_t sepetsirano, std::int32_t siparissirano,
                                                   double Adet, double Bakiye, const std::string& barkod) {
    // CopyOf(k) and six scalars fill slots 0 to 6, so the result is read from slot 7.
    auto& command = Run(FBakiyeDegistirCommand, "BakiyeDegistir",
                        {CopyOf(k), Value(stokno), Value(sepetsirano), Value(siparissirano), Value(Adet),
                         Value(Bakiye), Value(barkod)});
    return std::get<std::int32_t>(command.Parameter(7));
}

std::int32_t TServerMethods1Client::BakiyeDuzenle(const TSonucBilgisi& k, std::int32_t stokno,
                                                  std::int32_t sepetsirano, std::int32_t siparissirano,
                                                  double Adet, double Bakiye, const std::string& barkod) {
    auto& command = Run(FBakiyeDuzenleCommand, "BakiyeDuzenle",
                        {CopyOf(k), Value(stokno), Value(sepetsirano), Value(siparissirano), Value(Adet),
                         Value(Bakiye), Value(barkod)});
    return std::get<std::int32_t>(command.Parameter(7));
}

std::int32_t TServerMethods1Client::BakiyeFiyatDegistir(const TSonucBilgisi& k, std::int32_t stokno,
                                                        std::int32_t sepetsirano, std::int32_t siparissirano,
                                                        double Adet, double Bakiye, const std::string& barkod,
                                                        double fiyat, double ind) {
    // Adding fiyat and ind makes nine inputs, which moves the result to slot 9.
    auto& command = Run(FBakiyeFiyatDegistirCommand, "BakiyeFiyatDegistir",
                        {CopyOf(k), Value(stokno), Value(sepetsirano), Value(siparissirano), Value(Adet),
                         Value(Bakiye), Value(barkod), Value(fiyat), Value(ind)});
    return std::get<std::int32_t>(command.Parameter(9));
}

std::shared_ptr<DataPacket> TServerMethods1Client::BakiyelerVer2(std::int32_t carino) {
    auto& command = Run(FBakiyelerVer2Command, "BakiyelerVer2", {Value(carino)});
    return std::get<PacketPtr>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::BalonGetir(const TSonucBilgisi& bil) {
    auto& command = Run(FBalonGetirCommand, "BalonGetir", {CopyOf(bil)});
    return std::get<PacketPtr>(command.Parameter(1));
}

// With no inputs, slot 0 holds the size and slot 1 the bytes. size is assigned before the bytes
// are read, so if the second std::get throws, the caller's size has already changed.
std::string TServerMethods1Client::BannerResimVer(std::int64_t& size) {
    auto& command = Run(FBannerResimVerCommand, "BannerResimVer", {});
    size = std::get<std::int64_t>(command.Parameter(0));
    // .bytes is returned by value, so the caller gets its own std::string while the command's slot
    // keeps its copy until the next run.
    return std::get<StreamBytes>(command.Parameter(1)).bytes;
}

std::string TServerMethods1Client::BannerResimVer2(std::int64_t& size) {
    auto& command = Run(FBannerResimVer2Command, "BannerResimVer2", {});
    size = std::get<std::int64_t>(command.Parameter(0));
    return std::get<StreamBytes>(command.Parameter(1)).bytes;
}

std::string TServerMethods1Client::BannerResimVer3(std::int64_t& size) {
    auto& command = Run(FBannerResimVer3Command, "BannerResimVer3", {});
    size = std::get<std::int64_t>(command.Parameter(0));
    return std::get<StreamBytes>(command.Parameter(1)).bytes;
}

std::shared_ptr<TSonucBilgisi> TServerMethods1Client::BuyukGetir(const std::string& idsi) {
    auto& command = Run(FBuyukGetirCommand, "BuyukGetir", {Value(idsi)});
    // Returns null rather than throwing when the answer's object is nil or of another type.
    return ObjectAt<TSonucBilgisi>(command, 1);
}

std::shared_ptr<DataPacket> TServerMethods1Client::CariAra(const TSonucBilgisi& bil,
                                                           const std::string& aranan) {
    // The two inputs, bil then aranan, put the packet in slot 2.
    auto& command = Run(FCariAraCommand, "CariAra", {CopyOf(bil), Value(aranan)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::string TServerMethods1Client::CariDurumVer(std::int32_t carino) {
    auto& command = Run(FCariDurumVerCommand, "CariDurumVer", {Value(carino)});
    return std::get<std::string>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::CariEkstreVer(std::int32_t carino) {
    auto& command = Run(FCariEkstreVerCommand, "CariEkstreVer", {Value(carino)});
    return std::get<PacketPtr>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::CariSepetVer(const TSonucBilgisi& bil, std::int32_t n) {
    auto& command = Run(FCariSepetVerCommand, "CariSepetVer", {CopyOf(bil), Value(n)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::string TServerMethods1Client::CariVadeGunGecmismiBul(std::int32_t carino) {
    auto& command = Run(FCariVadeGunGecmismiBulCommand, "CariVadeGunGecmismiBul", {Value(carino)});
    return std::get<std::string>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::FaturaAltGetir(std::int32_t idnosu) {
    auto& command = Run(FFaturaAltGetirCommand, "FaturaAltGetir", {Value(idnosu)});
    return std::get<PacketPtr>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::FaturaGetir(std::int32_t carino, std::int32_t idnosu) {
    auto& command = Run(FFaturaGetirCommand, "FaturaGetir", {Value(carino), Value(idnosu)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::shared_ptr<DataPacket> TServerMethods1Client::KampanyaliVer2(std::int32_t cario, std::int32_t satici) {
    auto& command = Run(FKampanyaliVer2Command, "KampanyaliVer2", {Value(cario), Value(satici)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::shared_ptr<DataPacket> TServerMethods1Client::KargoVer() {
    auto& command = Run(FKargoVerCommand, "KargoVer", {});
    return std::get<PacketPtr>(command.Parameter(0));
}

std::shared_ptr<DataPacket> TServerMethods1Client::KargolarVer(std::int32_t gn) {
    auto& command = Run(FKargolarVerCommand, "KargolarVer", {Value(gn)});
    return std::get<PacketPtr>(command.Parameter(1));
}

std::string TServerMethods1Client::KayanYaziGetir() {
    auto& command = Run(FKayanYaziGetirCommand, "KayanYaziGetir", {});
    return std::get<std::string>(command.Parameter(0));
}

std::int32_t TServerMethods1Client::MailGonserCari(const std::string& idsi, const std::string& baslik,
                                                   const std::string& firmaadi, const std::string& adres1,
                                                   const std::string& adres2, const std::string& ilce,
                                                   const std::string& sehir, const std::string& telefon,
                                                   const std::string& fax, const std::string& vd,
                                                   const std::string& vn, const std::string& yetkili,
                                                   const std::string& kullaniciadi, const std::string& sifre,
                                                   const std::string& mail, const std::string& kargoambar) {
    auto& command = Run(FMailGonserCariCommand, "MailGonserCari",
                        {Value(idsi), Value(baslik), Value(firmaadi), Value(adres1), Value(adres2),
                         Value(ilce), Value(sehir), Value(telefon), Value(fax), Value(vd), Value(vn),
                         Value(yetkili), Value(kullaniciadi), Value(sifre), Value(mail), Value(kargoambar)});
    // Sixteen string inputs fill slots 0 to 15, so the result is slot 16.
    return std::get<std::int32_t>(command.Parameter(16));
}

std::int32_t TServerMethods1Client::MailGonserCariNormal(
    const std::string& idsi, const std::string& baslik, const std::string& firmaadi,
    const std::string& adres1, const std::string& adres2, const std::string& ilce, const std::string& sehir,
    const std::string& telefon, const std::string& fax, const std::string& vd, const std::string& vn,
    const std::string& yetkili, const std::string& kullaniciadi, const std::string& sifre,
    const std::string& mail, const std::string& kargoambar, const std::string& konu) {
    auto& command =
        Run(FMailGonserCariNormalCommand, "MailGonserCariNormal",
            {Value(idsi), Value(baslik), Value(firmaadi), Value(adres1), Value(adres2), Value(ilce),
             Value(sehir), Value(telefon), Value(fax), Value(vd), Value(vn), Value(yetkili),
             Value(kullaniciadi), Value(sifre), Value(mail), Value(kargoambar), Value(konu)});
    // konu adds a seventeenth input, which moves the result to slot 17.
    return std::get<std::int32_t>(command.Parameter(17));
}

std::shared_ptr<TMobilCariBilgisi> TServerMethods1Client::MobilCariBilgisiGetir(std::int32_t sirano,
                                                                                const std::string& _idsi) {
    auto& command =
        Run(FMobilCariBilgisiGetirCommand, "MobilCariBilgisiGetir", {Value(sirano), Value(_idsi)});
    // sirano and _idsi take slots 0 and 1, so the object is read from slot 2.
    return ObjectAt<TMobilCariBilgisi>(command, 2);
}

std::shared_ptr<DataPacket> TServerMethods1Client::OncekiSiparisler(std::int32_t carino) {
    auto& command = Run(FOncekiSiparislerCommand, "OncekiSiparisler", {Value(carino)});
    return std::get<PacketPtr>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::RaporAlinanSiparisler(const TSonucBilgisi& bilgi,
                                                                         double tarih1, double tarih2) {
    auto& command = Run(FRaporAlinanSiparislerCommand, "RaporAlinanSiparisler",
                        {CopyOf(bilgi), Value(tarih1), Value(tarih2)});
    return std::get<PacketPtr>(command.Parameter(3));
}

std::shared_ptr<DataPacket> TServerMethods1Client::RaporEnCokSatilanStoklar(const TSonucBilgisi& bilgi,
                                                                            double tarih1, double tarih2) {
    auto& command = Run(FRaporEnCokSatilanStoklarCommand, "RaporEnCokSatilanStoklar",
                        {CopyOf(bilgi), Value(tarih1), Value(tarih2)});
    return std::get<PacketPtr>(command.Parameter(3));
}

std::string TServerMethods1Client::RaporGetir(std::int32_t raporno, std::int32_t bolum, std::int32_t idno,
                                              std::int32_t carino, const std::string& saticiadi,
                                              double tarih1, double tarih2, std::int64_t& size) {
    auto& command = Run(FRaporGetirCommand, "RaporGetir",
                        {Value(raporno), Value(bolum), Value(idno), Value(carino), Value(saticiadi),
                         Value(tarih1), Value(tarih2)});
    // Seven inputs fill slots 0 to 6, so the size comes from slot 7 and the bytes from slot 8. As
    // in BannerResimVer, size is written before the bytes are read.
    size = std::get<std::int64_t>(command.Parameter(7));
    return std::get<StreamBytes>(command.Parameter(8)).bytes;
}

std::string TServerMethods1Client::ResimVer5(std::int32_t stokno, std::int64_t& boy) {
    auto& command = Run(FResimVer5Command, "ResimVer5", {Value(stokno)});
    // One input, so boy comes from slot 1 and the bytes from slot 2.
    boy = std::get<std::int64_t>(command.Parameter(1));
    return std::get<StreamBytes>(command.Parameter(2)).bytes;
}

std::string TServerMethods1Client::SAnalPosPdfVer(std::int32_t sirano, std::int64_t& boy) {
    auto& command = Run(FSAnalPosPdfVerCommand, "SAnalPosPdfVer", {Value(sirano)});
    boy = std::get<std::int64_t>(command.Parameter(1));
    return std::get<StreamBytes>(command.Parameter(2)).bytes;
}

std::int32_t TServerMethods1Client::SanalposSiranoVer(std::int32_t idnosu) {
    auto& command = Run(FSanalposSiranoVerCommand, "SanalposSiranoVer", {Value(idnosu)});
    return std::get<std::int32_t>(command.Parameter(1));
}

std::int32_t TServerMethods1Client::SepetEkle2(const TSonucBilgisi& bilgim, std::int32_t carino,
                                               std::int32_t stokno, const std::string& barkod,
                                               const std::string& stokadi, double miktar, double kdv,
                                               double fiyat, double ind1, std::int32_t verenid,
                                               std::int32_t k, double ind2, double ind3, double ind4) {
    auto& command = Run(FSepetEkle2Command, "SepetEkle2",
                        {CopyOf(bilgim), Value(carino), Value(stokno), Value(barkod), Value(stokadi),
                         Value(miktar), Value(kdv), Value(fiyat), Value(ind1), Value(verenid), Value(k),
                         Value(ind2), Value(ind3), Value(ind4)});
    // Fourteen inputs fill slots 0 to 13, so the result is slot 14.
    return std::get<std::int32_t>(command.Parameter(14));
}

std::int32_t TServerMethods1Client::SepetGuncelle2(const TSonucBilgisi& bilgim, std::int32_t carino,
                                                   std::int32_t stokno, const std::string& barkod,
                                                   const std::string& stokadi, double miktar, double kdv,
                                                   double fiyat, double ind1, std::int32_t verenid,
                                                   std::int32_t _sepetsirano, double ind2, double ind3,
                                                   double ind4) {
    auto& command = Run(FSepetGuncelle2Command, "SepetGuncelle2",
                        {CopyOf(bilgim), Value(carino), Value(stokno), Value(barkod), Value(stokadi),
                         Value(miktar), Value(kdv), Value(fiyat), Value(ind1), Value(verenid),
                         Value(_sepetsirano), Value(ind2), Value(ind3), Value(ind4)});
    // Same layout as SepetEkle2, with _sepetsirano in slot 10 where SepetEkle2 has k.
    return std::get<std::int32_t>(command.Parameter(14));
}

std::int32_t TServerMethods1Client::SepetHepsiniSil(const TSonucBilgisi& bilgi) {
    auto& command = Run(FSepetHepsiniSilCommand, "SepetHepsiniSil", {CopyOf(bilgi)});
    return std::get<std::int32_t>(command.Parameter(1));
}

std::int32_t TServerMethods1Client::SepetSatirSil(const TSonucBilgisi& bilgi, std::int32_t satirno,
                                                  const std::string& aciklamam) {
    auto& command =
        Run(FSepetSatirSilCommand, "SepetSatirSil", {CopyOf(bilgi), Value(satirno), Value(aciklamam)});
    return std::get<std::int32_t>(command.Parameter(3));
}

std::int32_t TServerMethods1Client::SepetSayisi(const TSonucBilgisi& bil) {
    auto& command = Run(FSepetSayisiCommand, "SepetSayisi", {CopyOf(bil)});
    return std::get<std::int32_t>(command.Parameter(1));
}

void TServerMethods1Client::SepetSecimGuncelle(std::int32_t sirano, std::int32_t secim) {
    // The returned command is ignored. Any outputs the answer carries stay in the command's slots
    // until the next call clears them.
    Run(FSepetSecimGuncelleCommand, "SepetSecimGuncelle", {Value(sirano), Value(secim)});
}

std::shared_ptr<DataPacket> TServerMethods1Client::SepetTopluEkle(const TSonucBilgisi& bilgim,
                                                                  std::int32_t carino,
                                                                  std::shared_ptr<DataPacket> satirlar) {
    // satirlar is moved into slot 2, so the command holds a shared reference to that packet until
    // a later call sets the slot again.
    auto& command = Run(FSepetTopluEkleCommand, "SepetTopluEkle",
                        {CopyOf(bilgim), Value(carino), Value(PacketPtr(std::move(satirlar)))});
    return std::get<PacketPtr>(command.Parameter(3));
}

std::shared_ptr<DataPacket> TServerMethods1Client::SepetTopluKontrol(const TSonucBilgisi& bilgi,
                                                                     std::int32_t carino,
                                                                     std::shared_ptr<DataPacket> kodlar) {
    auto& command = Run(FSepetTopluKontrolCommand, "SepetTopluKontrol",
                        {CopyOf(bilgi), Value(carino), Value(PacketPtr(std::move(kodlar)))});
    return std::get<PacketPtr>(command.Parameter(3));
}

std::shared_ptr<DataPacket> TServerMethods1Client::TekrarSiparis(const TSonucBilgisi& bilgim,
                                                                 std::int32_t carino, std::int32_t idnosu) {
    auto& command =
        Run(FTekrarSiparisCommand, "TekrarSiparis", {CopyOf(bilgim), Value(carino), Value(idnosu)});
    return std::get<PacketPtr>(command.Parameter(3));
}

std::shared_ptr<DataPacket> TServerMethods1Client::SepetVer2(std::int32_t carino) {
    auto& command = Run(FSepetVer2Command, "SepetVer2", {Value(carino)});
    return std::get<PacketPtr>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::SiparisAyrintisi2(std::int32_t carino,
                                                                     std::int32_t idnosu) {
    auto& command = Run(FSiparisAyrintisi2Command, "SiparisAyrintisi2", {Value(carino), Value(idnosu)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::shared_ptr<TSiparisDipAyrinti> TServerMethods1Client::SiparisAytintisiDip(std::int32_t carino,
                                                                               std::int32_t siranosu) {
    auto& command = Run(FSiparisAytintisiDipCommand, "SiparisAytintisiDip", {Value(carino), Value(siranosu)});
    return ObjectAt<TSiparisDipAyrinti>(command, 2);
}

bool TServerMethods1Client::SiparisKaydet(const TSonucBilgisi& BB, std::int32_t _carino, std::int32_t _teslim,
                                          std::int32_t _kargo, const std::string& _aciklama,
                                          std::int32_t _verenid, std::int32_t _kargoyeni) {
    auto& command = Run(FSiparisKaydetCommand, "SiparisKaydet",
                        {CopyOf(BB), Value(_carino), Value(_teslim), Value(_kargo), Value(_aciklama),
                         Value(_verenid), Value(_kargoyeni)});
    // Seven inputs put the flag in slot 7. It must be a bool, or std::get throws
    // std::bad_variant_access.
    return std::get<bool>(command.Parameter(7));
}

std::shared_ptr<DataPacket> TServerMethods1Client::StokAraGetir(const std::string& kod,
                                                                const TSonucBilgisi& bilgi) {
    // kod comes before bilgi here, unlike the wrappers that take a TSonucBilgisi first; the order
    // must match the catalogue's inputs.
    auto& command = Run(FStokAraGetirCommand, "StokAraGetir", {Value(kod), CopyOf(bilgi)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::shared_ptr<DataPacket> TServerMethods1Client::StokHareketVer(std::int32_t carino, std::int32_t stokno) {
    auto& command = Run(FStokHareketVerCommand, "StokHareketVer", {Value(carino), Value(stokno)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::shared_ptr<DataPacket> TServerMethods1Client::Tahsilat(std::int32_t idnosu) {
    auto& command = Run(FTahsilatCommand, "Tahsilat", {Value(idnosu)});
    return std::get<PacketPtr>(command.Parameter(1));
}

std::shared_ptr<DataPacket> TServerMethods1Client::TeslimVer() {
    auto& command = Run(FTeslimVerCommand, "TeslimVer", {});
    return std::get<PacketPtr>(command.Parameter(0));
}

std::shared_ptr<DataPacket> TServerMethods1Client::TumSiparislerVer(std::int32_t carino,
                                                                    std::int32_t stokno) {
    auto& command = Run(FTumSiparislerVerCommand, "TumSiparislerVer", {Value(carino), Value(stokno)});
    return std::get<PacketPtr>(command.Parameter(2));
}

std::shared_ptr<TTusSonuclari> TServerMethods1Client::TusSonuclariVer(const TSonucBilgisi& bil) {
    auto& command = Run(FTusSonuclariVerCommand, "TusSonuclariVer", {CopyOf(bil)});
    // bil takes slot 0, so the object is read from slot 1, and it is null for a nil answer.
    return ObjectAt<TTusSonuclari>(command, 1);
}

std::shared_ptr<DataPacket> TServerMethods1Client::YenilerVer2(std::int32_t carino) {
    auto& command = Run(FYenilerVer2Command, "YenilerVer2", {Value(carino)});
    // One input, so the packet is slot 1. A PacketPtr that holds null comes back as a null pointer
    // rather than throwing.
    return std::get<PacketPtr>(command.Parameter(1));
}
