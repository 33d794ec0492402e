#pragma once

#include "remote/connection.h"
#include "remote/datapacket.h"
#include "remote/records.h"
#include "remote/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct MethodSpec;

// One server-method command of a client ("DataSnap.ServerMethod", text "TServerMethods1." and
// the method name), prepared once from the shared catalogue. Parameters are set and read by
// position: the inputs from 0 in declaration order, then the out parameters, then the result.
class DSServerMethodCommand {
public:
    DSServerMethodCommand(DSConnection& connection, const MethodSpec& method);

    static constexpr std::string_view CommandType = "DataSnap.ServerMethod";
    const std::string& Text() const { return text_; }
    const MethodSpec& Method() const { return method_; }
    size_t ParameterCount() const { return parameters_.size(); }

    // Throws CallError for a position that is not an input.
    void SetParameter(size_t position, Value value);
    // The value at a position; after ExecuteUpdate the out parameters and the result.
    const Value& Parameter(size_t position) const;
    // Sends the inputs and stores the answer; the values of the previous execution are dropped
    // first, so a failed call leaves no stale result behind.
    void ExecuteUpdate();
    int ExecutionCount() const { return executions_; }

private:
    DSConnection& connection_;
    const MethodSpec& method_;
    std::string text_;
    std::vector<Value> parameters_;
    int executions_ = 0;
};

// The client-side counterpart of the server class TServerMethods1: one member function per
// method of the catalogue (remote/catalogue.h), each of which sends its arguments over the
// connection, runs the server method and returns its result. A client is created on an open
// connection (the main one or a job's clone), is used by one thread, never opens or closes the
// connection, and is freed by its creator.
//
// Calling frame: the command of a method is created on the first call (F<Method>Command) and
// reused by later calls on the same client; inputs are set by position, out parameters and
// then the result are read by position.
//
// Ownership (C++ values and shared ownership instead of the platform's instance owner):
// - Object parameters are taken by const reference and copied (Kopyala) into the command at
//   once; the client never frees or changes what the caller passed. Callers still pass a copy
//   of the login record where the program's rules say so; passing the original is harmless.
// - Object, table and stream results are returned as values the caller owns
//   (std::shared_ptr, std::string): they stay valid after the next call of the same method and
//   after the client is freed, so no caller can read a freed result. A null object answers
//   nullptr.
// - Stream results are returned as their bytes; the size the server reports comes in the out
//   parameter, and callers compare the two as their page says.
// Errors: CallError for an error answer of the server, an unknown method or an answer that
// cannot be read, and for a call on a connection that is not open; ConnectionError when the
// connection breaks or the call times out (the connection is then closed).
class TServerMethods1Client {
public:
    // Throws CallError when the connection is missing.
    explicit TServerMethods1Client(DSConnection* connection);
    ~TServerMethods1Client();
    TServerMethods1Client(const TServerMethods1Client&) = delete;
    TServerMethods1Client& operator=(const TServerMethods1Client&) = delete;

    std::shared_ptr<TAcilisEkranlariki> AcilisEkranlarVer2();
    std::shared_ptr<TAcilisEkran> AcilisREklamVer(std::int32_t sira);
    std::int32_t AcilisReklamAdet();
    std::int32_t BakiyeDegistir(const TSonucBilgisi& k, std::int32_t stokno, std::int32_t sepetsirano,
                                std::int32_t siparissirano, double Adet, double Bakiye,
                                const std::string& barkod);
    std::int32_t BakiyeDuzenle(const TSonucBilgisi& k, std::int32_t stokno, std::int32_t sepetsirano,
                               std::int32_t siparissirano, double Adet, double Bakiye,
                               const std::string& barkod);
    std::int32_t BakiyeFiyatDegistir(const TSonucBilgisi& k, std::int32_t stokno, std::int32_t sepetsirano,
                                     std::int32_t siparissirano, double Adet, double Bakiye,
                                     const std::string& barkod, double fiyat, double ind);
    std::shared_ptr<DataPacket> BakiyelerVer2(std::int32_t carino);
    std::shared_ptr<DataPacket> BalonGetir(const TSonucBilgisi& bil);
    std::string BannerResimVer(std::int64_t& size);
    std::string BannerResimVer2(std::int64_t& size);
    std::string BannerResimVer3(std::int64_t& size);
    std::shared_ptr<TSonucBilgisi> BuyukGetir(const std::string& idsi);
    std::shared_ptr<DataPacket> CariAra(const TSonucBilgisi& bil, const std::string& aranan);
    std::string CariDurumVer(std::int32_t carino);
    std::shared_ptr<DataPacket> CariEkstreVer(std::int32_t carino);
    std::shared_ptr<DataPacket> CariSepetVer(const TSonucBilgisi& bil, std::int32_t n);
    std::string CariVadeGunGecmismiBul(std::int32_t carino);
    std::shared_ptr<DataPacket> FaturaAltGetir(std::int32_t idnosu);
    std::shared_ptr<DataPacket> FaturaGetir(std::int32_t carino, std::int32_t idnosu);
    std::shared_ptr<DataPacket> KampanyaliVer2(std::int32_t cario, std::int32_t satici);
    std::shared_ptr<DataPacket> KargoVer();
    std::shared_ptr<DataPacket> KargolarVer(std::int32_t gn);
    std::string KayanYaziGetir();
    std::int32_t MailGonserCari(const std::string& idsi, const std::string& baslik,
                                const std::string& firmaadi, const std::string& adres1,
                                const std::string& adres2, const std::string& ilce, const std::string& sehir,
                                const std::string& telefon, const std::string& fax, const std::string& vd,
                                const std::string& vn, const std::string& yetkili,
                                const std::string& kullaniciadi, const std::string& sifre,
                                const std::string& mail, const std::string& kargoambar);
    std::int32_t MailGonserCariNormal(const std::string& idsi, const std::string& baslik,
                                      const std::string& firmaadi, const std::string& adres1,
                                      const std::string& adres2, const std::string& ilce,
                                      const std::string& sehir, const std::string& telefon,
                                      const std::string& fax, const std::string& vd, const std::string& vn,
                                      const std::string& yetkili, const std::string& kullaniciadi,
                                      const std::string& sifre, const std::string& mail,
                                      const std::string& kargoambar, const std::string& konu);
    std::shared_ptr<TMobilCariBilgisi> MobilCariBilgisiGetir(std::int32_t sirano, const std::string& _idsi);
    std::shared_ptr<DataPacket> OncekiSiparisler(std::int32_t carino);
    std::shared_ptr<DataPacket> RaporAlinanSiparisler(const TSonucBilgisi& bilgi, double tarih1,
                                                      double tarih2);
    std::shared_ptr<DataPacket> RaporEnCokSatilanStoklar(const TSonucBilgisi& bilgi, double tarih1,
                                                         double tarih2);
    std::string RaporGetir(std::int32_t raporno, std::int32_t bolum, std::int32_t idno, std::int32_t carino,
                           const std::string& saticiadi, double tarih1, double tarih2, std::int64_t& size);
    std::string ResimVer5(std::int32_t stokno, std::int64_t& boy);
    std::string SAnalPosPdfVer(std::int32_t sirano, std::int64_t& boy);
    std::int32_t SanalposSiranoVer(std::int32_t idnosu);
    std::int32_t SepetEkle2(const TSonucBilgisi& bilgim, std::int32_t carino, std::int32_t stokno,
                            const std::string& barkod, const std::string& stokadi, double miktar, double kdv,
                            double fiyat, double ind1, std::int32_t verenid, std::int32_t k, double ind2,
                            double ind3, double ind4);
    std::int32_t SepetGuncelle2(const TSonucBilgisi& bilgim, std::int32_t carino, std::int32_t stokno,
                                const std::string& barkod, const std::string& stokadi, double miktar,
                                double kdv, double fiyat, double ind1, std::int32_t verenid,
                                std::int32_t _sepetsirano, double ind2, double ind3, double ind4);
    std::int32_t SepetHepsiniSil(const TSonucBilgisi& bilgi);
    std::int32_t SepetSatirSil(const TSonucBilgisi& bilgi, std::int32_t satirno,
                               const std::string& aciklamam);
    std::int32_t SepetSayisi(const TSonucBilgisi& bil);
    void SepetSecimGuncelle(std::int32_t sirano, std::int32_t secim);
    std::shared_ptr<DataPacket> SepetTopluEkle(const TSonucBilgisi& bilgim, std::int32_t carino,
                                               std::shared_ptr<DataPacket> satirlar);
    std::shared_ptr<DataPacket> SepetTopluKontrol(const TSonucBilgisi& bilgi, std::int32_t carino,
                                                  std::shared_ptr<DataPacket> kodlar);
    std::shared_ptr<DataPacket> SepetVer2(std::int32_t carino);
    std::shared_ptr<DataPacket> SiparisAyrintisi2(std::int32_t carino, std::int32_t idnosu);
    std::shared_ptr<TSiparisDipAyrinti> SiparisAytintisiDip(std::int32_t carino, std::int32_t siranosu);
    bool SiparisKaydet(const TSonucBilgisi& BB, std::int32_t _carino, std::int32_t _teslim,
                       std::int32_t _kargo, const std::string& _aciklama, std::int32_t _verenid,
                       std::int32_t _kargoyeni);
    std::shared_ptr<DataPacket> StokAraGetir(const std::string& kod, const TSonucBilgisi& bilgi);
    std::shared_ptr<DataPacket> StokHareketVer(std::int32_t carino, std::int32_t stokno);
    std::shared_ptr<DataPacket> Tahsilat(std::int32_t idnosu);
    std::shared_ptr<DataPacket> TekrarSiparis(const TSonucBilgisi& bilgim, std::int32_t carino,
                                              std::int32_t idnosu);
    std::shared_ptr<DataPacket> TeslimVer();
    std::shared_ptr<DataPacket> TumSiparislerVer(std::int32_t carino, std::int32_t stokno);
    std::shared_ptr<TTusSonuclari> TusSonuclariVer(const TSonucBilgisi& bil);
    std::shared_ptr<DataPacket> YenilerVer2(std::int32_t carino);

    // The command of a method once it has been called on this client, else nullptr.
    const DSServerMethodCommand* Command(std::string_view method) const;
    // How many commands this client has created.
    size_t PreparedCommandCount() const;

private:
    DSServerMethodCommand& Run(std::unique_ptr<DSServerMethodCommand>& command, std::string_view method,
                               std::vector<Value> inputs);

    DSConnection* FDBXConnection;
    std::vector<std::pair<std::string_view, const DSServerMethodCommand*>> prepared_;
    std::unique_ptr<DSServerMethodCommand> FAcilisEkranlarVer2Command;
    std::unique_ptr<DSServerMethodCommand> FAcilisREklamVerCommand;
    std::unique_ptr<DSServerMethodCommand> FAcilisReklamAdetCommand;
    std::unique_ptr<DSServerMethodCommand> FBakiyeDegistirCommand;
    std::unique_ptr<DSServerMethodCommand> FBakiyeDuzenleCommand;
    std::unique_ptr<DSServerMethodCommand> FBakiyeFiyatDegistirCommand;
    std::unique_ptr<DSServerMethodCommand> FBakiyelerVer2Command;
    std::unique_ptr<DSServerMethodCommand> FBalonGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FBannerResimVerCommand;
    std::unique_ptr<DSServerMethodCommand> FBannerResimVer2Command;
    std::unique_ptr<DSServerMethodCommand> FBannerResimVer3Command;
    std::unique_ptr<DSServerMethodCommand> FBuyukGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FCariAraCommand;
    std::unique_ptr<DSServerMethodCommand> FCariDurumVerCommand;
    std::unique_ptr<DSServerMethodCommand> FCariEkstreVerCommand;
    std::unique_ptr<DSServerMethodCommand> FCariSepetVerCommand;
    std::unique_ptr<DSServerMethodCommand> FCariVadeGunGecmismiBulCommand;
    std::unique_ptr<DSServerMethodCommand> FFaturaAltGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FFaturaGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FKampanyaliVer2Command;
    std::unique_ptr<DSServerMethodCommand> FKargoVerCommand;
    std::unique_ptr<DSServerMethodCommand> FKargolarVerCommand;
    std::unique_ptr<DSServerMethodCommand> FKayanYaziGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FMailGonserCariCommand;
    std::unique_ptr<DSServerMethodCommand> FMailGonserCariNormalCommand;
    std::unique_ptr<DSServerMethodCommand> FMobilCariBilgisiGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FOncekiSiparislerCommand;
    std::unique_ptr<DSServerMethodCommand> FRaporAlinanSiparislerCommand;
    std::unique_ptr<DSServerMethodCommand> FRaporEnCokSatilanStoklarCommand;
    std::unique_ptr<DSServerMethodCommand> FRaporGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FResimVer5Command;
    std::unique_ptr<DSServerMethodCommand> FSAnalPosPdfVerCommand;
    std::unique_ptr<DSServerMethodCommand> FSanalposSiranoVerCommand;
    std::unique_ptr<DSServerMethodCommand> FSepetEkle2Command;
    std::unique_ptr<DSServerMethodCommand> FSepetGuncelle2Command;
    std::unique_ptr<DSServerMethodCommand> FSepetHepsiniSilCommand;
    std::unique_ptr<DSServerMethodCommand> FSepetSatirSilCommand;
    std::unique_ptr<DSServerMethodCommand> FSepetSayisiCommand;
    std::unique_ptr<DSServerMethodCommand> FSepetSecimGuncelleCommand;
    std::unique_ptr<DSServerMethodCommand> FSepetTopluEkleCommand;
    std::unique_ptr<DSServerMethodCommand> FSepetTopluKontrolCommand;
    std::unique_ptr<DSServerMethodCommand> FSepetVer2Command;
    std::unique_ptr<DSServerMethodCommand> FTekrarSiparisCommand;
    std::unique_ptr<DSServerMethodCommand> FSiparisAyrintisi2Command;
    std::unique_ptr<DSServerMethodCommand> FSiparisAytintisiDipCommand;
    std::unique_ptr<DSServerMethodCommand> FSiparisKaydetCommand;
    std::unique_ptr<DSServerMethodCommand> FStokAraGetirCommand;
    std::unique_ptr<DSServerMethodCommand> FStokHareketVerCommand;
    std::unique_ptr<DSServerMethodCommand> FTahsilatCommand;
    std::unique_ptr<DSServerMethodCommand> FTeslimVerCommand;
    std::unique_ptr<DSServerMethodCommand> FTumSiparislerVerCommand;
    std::unique_ptr<DSServerMethodCommand> FTusSonuclariVerCommand;
    std::unique_ptr<DSServerMethodCommand> FYenilerVer2Command;
};
