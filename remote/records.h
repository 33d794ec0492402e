/*
 * Declares the records that travel between client and server as typed objects, all derived from
 * WireObject. Each record names its wire type in kWireType as module.Class. It exposes its private
 * F-prefixed fields to a FieldVisitor, which the wire codec uses both to write a record and to set
 * fields by name when reading one. CreateWireObject turns an incoming wire type into an empty
 * record of the right class, ready to be filled that way. Besides getters and setters, each record
 * has Kopyala for a field-wise copy and operator== for a field-wise comparison. TAcilisEkranlariki
 * holds a list of TAcilisEkran records through shared pointers.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Declared ahead because the list overload of FieldVisitor names TAcilisEkran, whose class comes
// later and itself takes a FieldVisitor.
class TAcilisEkran;

// Visits the fields of a record by name, in declaration order; the wire codec uses it to
// write and to set fields by name.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    // There is one overload per field type the records use. The record passes a non-const
    // reference, so a reader writes the decoded value into the field and a writer reads it from
    // there. A record with a field of any other type would need a new overload here, and every
    // visitor would then have to implement it.
    virtual void Field(std::string_view name, std::string& value) = 0;
    // The reference is to a 32-bit integer, so a whole number decoded into it must fit in int32_t.
    virtual void Field(std::string_view name, std::int32_t& value) = 0;
    virtual void Field(std::string_view name, double& value) = 0;
    virtual void Field(std::string_view name, bool& value) = 0;
    // This is the only nested-object field kind. The visitor gets the whole vector and handles its
    // elements itself. Entries may be null pointers, a case that operator== of TAcilisEkranlariki
    // handles.
    virtual void Field(std::string_view name, std::vector<std::shared_ptr<TAcilisEkran>>& value) = 0;
};

// Base of the records that travel as objects: the wire type name ("module.Class") and a
// visitor over the fields.
class WireObject {
public:
    virtual ~WireObject() = default;
    // Each record returns its class's static kWireType, so the view stays valid for the whole run.
    virtual std::string_view WireType() const = 0;
    // Not const, because a visitor may change the fields while visiting them.
    virtual void VisitFields(FieldVisitor& visitor) = 0;
};

// A new, default record of the class that a wire type names; nullptr for an unknown type.
std::shared_ptr<WireObject> CreateWireObject(std::string_view wireType);

// The class name of a wire type without its module ("baglantiu.TSonucBilgisi" -> "TSonucBilgisi").
std::string_view WireClassName(std::string_view wireType);

// The login record: who works at this computer, for which account, with which rights, and the
// computer's identity. One instance lives in the main window for the whole run; server calls
// always receive a copy (Kopyala). Its fields are also its wire form.
class TSonucBilgisi : public WireObject {
public:
    // This is the exact string CreateWireObject compares against. If it is changed, incoming
    // objects that carry the old name are no longer recognised.
    static constexpr std::string_view kWireType = "baglantiu.TSonucBilgisi";
    TSonucBilgisi() = default;
    std::string_view WireType() const override { return kWireType; }
    void VisitFields(FieldVisitor& visitor) override;
    // Copies every field from the source.
    void Kopyala(const TSonucBilgisi& source);
    // Compares every field, the password and the identity strings included, byte by byte.
    bool operator==(const TSonucBilgisi& other) const;

    // Returns a reference to the field itself: it shows the new value after the next
    // SetBILGISAYARID and becomes invalid when the record is destroyed. The same holds for every
    // string getter.
    const std::string& BILGISAYARID() const { return FBILGISAYARID; }
    // The string arrives by value and is moved in, so passing a temporary costs no copy and
    // passing an lvalue costs one.
    void SetBILGISAYARID(std::string value) { FBILGISAYARID = std::move(value); }
    const std::string& SaticiMail() const { return FSaticiMail; }
    void SetSaticiMail(std::string value) { FSaticiMail = std::move(value); }
    std::int32_t Sirano() const { return FSirano; }
    void SetSirano(std::int32_t value) { FSirano = value; }
    const std::string& CariAdi() const { return FCariAdi; }
    void SetCariAdi(std::string value) { FCariAdi = std::move(value); }
    const std::string& SIFRE() const { return FSIFRE; }
    void SetSIFRE(std::string value) { FSIFRE = std::move(value); }
    std::int32_t SaticiNo() const { return FSaticiNo; }
    void SetSaticiNo(std::int32_t value) { FSaticiNo = value; }
    std::int32_t CARINO() const { return FCARINO; }
    void SetCARINO(std::int32_t value) { FCARINO = value; }
    std::int32_t AKTIF() const { return FAKTIF; }
    void SetAKTIF(std::int32_t value) { FAKTIF = value; }
    const std::string& Kullanicimail() const { return FKullanicimail; }
    void SetKullanicimail(std::string value) { FKullanicimail = std::move(value); }
    const std::string& ADI() const { return FADI; }
    void SetADI(std::string value) { FADI = std::move(value); }
    const std::string& SaticiTelefon() const { return FSaticiTelefon; }
    void SetSaticiTelefon(std::string value) { FSaticiTelefon = std::move(value); }
    const std::string& carikod() const { return Fcarikod; }
    void Setcarikod(std::string value) { Fcarikod = std::move(value); }
    // The only bool field of the login record, visited through the bool overload of FieldVisitor.
    bool Varmi() const { return FVarmi; }
    void SetVarmi(bool value) { FVarmi = value; }
    const std::string& SaticiAdi() const { return FSaticiAdi; }
    void SetSaticiAdi(std::string value) { FSaticiAdi = std::move(value); }
    const std::string& BilgiSayarAdi() const { return FBilgiSayarAdi; }
    void SetBilgiSayarAdi(std::string value) { FBilgiSayarAdi = std::move(value); }
    const std::string& Disip() const { return FDisip; }
    void SetDisip(std::string value) { FDisip = std::move(value); }
    const std::string& Icip() const { return FIcip; }
    void SetIcip(std::string value) { FIcip = std::move(value); }
    const std::string& BilgisayarKullanici() const { return FBilgisayarKullanici; }
    void SetBilgisayarKullanici(std::string value) { FBilgisayarKullanici = std::move(value); }
    std::int32_t MusteriTipi() const { return FMusteriTipi; }
    void SetMusteriTipi(std::int32_t value) { FMusteriTipi = value; }
    std::int32_t Version() const { return FVersion; }
    void SetVersion(std::int32_t value) { FVersion = value; }

private:
    // The F-prefixed member names are also written out as wire field names in VisitFields.
    // Renaming a member leaves the wire form unchanged unless that string is changed too.
    std::string FBILGISAYARID;
    std::string FSaticiMail;
    std::int32_t FSirano = 0;
    std::string FCariAdi;
    std::string FSIFRE;
    std::int32_t FSaticiNo = 0;
    std::int32_t FCARINO = 0;
    std::int32_t FAKTIF = 0;
    std::string FKullanicimail;
    std::string FADI;
    std::string FSaticiTelefon;
    std::string Fcarikod;
    bool FVarmi = false;
    std::string FSaticiAdi;
    std::string FBilgiSayarAdi;
    std::string FDisip;
    std::string FIcip;
    std::string FBilgisayarKullanici;
    // Starts at 1, like FVersion, while the other numbers start at 0. An empty record filled by a
    // reader keeps these values for any field the incoming data does not set.
    std::int32_t FMusteriTipi = 1;
    std::int32_t FVersion = 1;
};

// Footer of one order: notes, status, delivery and cargo texts.
class TSiparisDipAyrinti : public WireObject {
public:
    static constexpr std::string_view kWireType = "baglantiu.TSiparisDipAyrinti";
    TSiparisDipAyrinti() = default;
    std::string_view WireType() const override { return kWireType; }
    void VisitFields(FieldVisitor& visitor) override;
    // Copies every field from the source.
    void Kopyala(const TSiparisDipAyrinti& source);
    // A plain field-wise comparison of the eight texts.
    bool operator==(const TSiparisDipAyrinti& other) const;

    const std::string& SizinMesaj() const { return FSizinMesaj; }
    void SetSizinMesaj(std::string value) { FSizinMesaj = std::move(value); }
    const std::string& Durumu() const { return FDurumu; }
    void SetDurumu(std::string value) { FDurumu = std::move(value); }
    const std::string& Veren() const { return FVeren; }
    void SetVeren(std::string value) { FVeren = std::move(value); }
    const std::string& Kargo() const { return FKargo; }
    void SetKargo(std::string value) { FKargo = std::move(value); }
    const std::string& BizimMesaj() const { return FBizimMesaj; }
    void SetBizimMesaj(std::string value) { FBizimMesaj = std::move(value); }
    const std::string& TeslimCinsi() const { return FTeslimCinsi; }
    void SetTeslimCinsi(std::string value) { FTeslimCinsi = std::move(value); }
    const std::string& KargoCinsi() const { return FKargoCinsi; }
    void SetKargoCinsi(std::string value) { FKargoCinsi = std::move(value); }
    const std::string& SaticiNotu() const { return FSaticiNotu; }
    void SetSaticiNotu(std::string value) { FSaticiNotu = std::move(value); }

private:
    std::string FSizinMesaj;
    std::string FDurumu;
    std::string FVeren;
    std::string FKargo;
    std::string FBizimMesaj;
    std::string FTeslimCinsi;
    std::string FKargoCinsi;
    std::string FSaticiNotu;
};

// Order counters of the sales desk, one per order status.
class TTusSonuclari : public WireObject {
public:
    static constexpr std::string_view kWireType = "baglantiu.TTusSonuclari";
    TTusSonuclari() = default;
    std::string_view WireType() const override { return kWireType; }
    void VisitFields(FieldVisitor& visitor) override;
    // Copies every field from the source.
    void Kopyala(const TTusSonuclari& source);
    bool operator==(const TTusSonuclari& other) const;

    std::int32_t Alindi() const { return FAlindi; }
    void SetAlindi(std::int32_t value) { FAlindi = value; }
    std::int32_t Onaylandi() const { return FOnaylandi; }
    void SetOnaylandi(std::int32_t value) { FOnaylandi = value; }
    std::int32_t ParcaliHazirlandi() const { return FParcaliHazirlandi; }
    void SetParcaliHazirlandi(std::int32_t value) { FParcaliHazirlandi = value; }
    std::int32_t SevkEdildi() const { return FSevkEdildi; }
    void SetSevkEdildi(std::int32_t value) { FSevkEdildi = value; }
    std::int32_t Hazirlandi() const { return FHazirlandi; }
    void SetHazirlandi(std::int32_t value) { FHazirlandi = value; }
    std::int32_t Goruldu() const { return FGoruldu; }
    void SetGoruldu(std::int32_t value) { FGoruldu = value; }

private:
    // All six counters start at 0, so a freshly created record reports 0 for every status.
    std::int32_t FAlindi = 0;
    std::int32_t FOnaylandi = 0;
    std::int32_t FParcaliHazirlandi = 0;
    std::int32_t FSevkEdildi = 0;
    std::int32_t FHazirlandi = 0;
    std::int32_t FGoruldu = 0;
};

// Details of a customer account as known for a computer identity.
class TMobilCariBilgisi : public WireObject {
public:
    // This class and the two screen classes use the module "mobilstokunit", the other three
    // "baglantiu". CreateWireObject tells them apart only by the full string.
    static constexpr std::string_view kWireType = "mobilstokunit.TMobilCariBilgisi";
    TMobilCariBilgisi() = default;
    std::string_view WireType() const override { return kWireType; }
    void VisitFields(FieldVisitor& visitor) override;
    // Copies every field from the source.
    void Kopyala(const TMobilCariBilgisi& source);
    bool operator==(const TMobilCariBilgisi& other) const;

    const std::string& BILGISAYARID() const { return FBILGISAYARID; }
    void SetBILGISAYARID(std::string value) { FBILGISAYARID = std::move(value); }
    const std::string& SEHIR() const { return FSEHIR; }
    void SetSEHIR(std::string value) { FSEHIR = std::move(value); }
    const std::string& FAX1() const { return FFAX1; }
    void SetFAX1(std::string value) { FFAX1 = std::move(value); }
    const std::string& SATICIMAIL() const { return FSATICIMAIL; }
    void SetSATICIMAIL(std::string value) { FSATICIMAIL = std::move(value); }
    const std::string& SATICIADI() const { return FSATICIADI; }
    void SetSATICIADI(std::string value) { FSATICIADI = std::move(value); }
    const std::string& CARIADI() const { return FCARIADI; }
    void SetCARIADI(std::string value) { FCARIADI = std::move(value); }
    const std::string& EMAIL() const { return FEMAIL; }
    void SetEMAIL(std::string value) { FEMAIL = std::move(value); }
    const std::string& VERGIDAIRESI() const { return FVERGIDAIRESI; }
    void SetVERGIDAIRESI(std::string value) { FVERGIDAIRESI = std::move(value); }
    const std::string& YETKILI() const { return FYETKILI; }
    void SetYETKILI(std::string value) { FYETKILI = std::move(value); }
    const std::string& AltGrup() const { return FAltGrup; }
    void SetAltGrup(std::string value) { FAltGrup = std::move(value); }
    const std::string& TEL2() const { return FTEL2; }
    void SetTEL2(std::string value) { FTEL2 = std::move(value); }
    const std::string& SIFRE() const { return FSIFRE; }
    void SetSIFRE(std::string value) { FSIFRE = std::move(value); }
    const std::string& GSM() const { return FGSM; }
    void SetGSM(std::string value) { FGSM = std::move(value); }
    const std::string& TEL1() const { return FTEL1; }
    void SetTEL1(std::string value) { FTEL1 = std::move(value); }
    const std::string& ADRES2() const { return FADRES2; }
    void SetADRES2(std::string value) { FADRES2 = std::move(value); }
    // Amounts are doubles, not fixed point, so sums and equality tests on them are subject to
    // binary rounding.
    double TLBORC() const { return FTLBORC; }
    void SetTLBORC(double value) { FTLBORC = value; }
    double TLALACAK() const { return FTLALACAK; }
    void SetTLALACAK(double value) { FTLALACAK = value; }
    const std::string& ADRES1() const { return FADRES1; }
    void SetADRES1(std::string value) { FADRES1 = std::move(value); }
    const std::string& ULKE() const { return FULKE; }
    void SetULKE(std::string value) { FULKE = std::move(value); }
    const std::string& AnaGrup() const { return FAnaGrup; }
    void SetAnaGrup(std::string value) { FAnaGrup = std::move(value); }
    // The one whole number of this record, visited through the int32 overload.
    std::int32_t CARINO() const { return FCARINO; }
    void SetCARINO(std::int32_t value) { FCARINO = value; }
    double TLBAKIYE() const { return FTLBAKIYE; }
    void SetTLBAKIYE(double value) { FTLBAKIYE = value; }
    const std::string& VERGINO() const { return FVERGINO; }
    void SetVERGINO(std::string value) { FVERGINO = std::move(value); }
    const std::string& MAIL() const { return FMAIL; }
    void SetMAIL(std::string value) { FMAIL = std::move(value); }
    const std::string& OzelKod() const { return FOzelKod; }
    void SetOzelKod(std::string value) { FOzelKod = std::move(value); }
    const std::string& KULLANICIADI() const { return FKULLANICIADI; }
    void SetKULLANICIADI(std::string value) { FKULLANICIADI = std::move(value); }
    const std::string& SATICITELEFON() const { return FSATICITELEFON; }
    void SetSATICITELEFON(std::string value) { FSATICITELEFON = std::move(value); }
    const std::string& CARIKOD() const { return FCARIKOD; }
    void SetCARIKOD(std::string value) { FCARIKOD = std::move(value); }
    const std::string& FAX2() const { return FFAX2; }
    void SetFAX2(std::string value) { FFAX2 = std::move(value); }
    const std::string& ILCE() const { return FILCE; }
    void SetILCE(std::string value) { FILCE = std::move(value); }

private:
    std::string FBILGISAYARID;
    std::string FSEHIR;
    std::string FFAX1;
    std::string FSATICIMAIL;
    std::string FSATICIADI;
    std::string FCARIADI;
    std::string FEMAIL;
    std::string FVERGIDAIRESI;
    std::string FYETKILI;
    std::string FAltGrup;
    std::string FTEL2;
    std::string FSIFRE;
    std::string FGSM;
    std::string FTEL1;
    std::string FADRES2;
    double FTLBORC = 0;
    double FTLALACAK = 0;
    std::string FADRES1;
    std::string FULKE;
    std::string FAnaGrup;
    std::int32_t FCARINO = 0;
    double FTLBAKIYE = 0;
    std::string FVERGINO;
    std::string FMAIL;
    std::string FOzelKod;
    std::string FKULLANICIADI;
    std::string FSATICITELEFON;
    std::string FCARIKOD;
    std::string FFAX2;
    std::string FILCE;
};

// One opening screen (an opening advertisement or an announcement): picture as hexadecimal
// text, title and target text.
class TAcilisEkran : public WireObject {
public:
    static constexpr std::string_view kWireType = "mobilstokunit.TAcilisEkran";
    TAcilisEkran() = default;
    std::string_view WireType() const override { return kWireType; }
    void VisitFields(FieldVisitor& visitor) override;
    // Copies every field from the source.
    void Kopyala(const TAcilisEkran& source);
    // Compares all four fields. TAcilisEkranlariki's operator== relies on it for each pair of
    // non-null screens.
    bool operator==(const TAcilisEkran& other) const;

    std::int32_t SiraNo() const { return FSiraNo; }
    void SetSiraNo(std::int32_t value) { FSiraNo = value; }
    const std::string& Resim() const { return FResim; }
    void SetResim(std::string value) { FResim = std::move(value); }
    const std::string& Baslik() const { return FBaslik; }
    void SetBaslik(std::string value) { FBaslik = std::move(value); }
    const std::string& Arama() const { return FArama; }
    void SetArama(std::string value) { FArama = std::move(value); }

private:
    std::int32_t FSiraNo = 0;
    // operator== compares the picture text in full, so comparing lists of screens takes time in
    // proportion to the picture sizes.
    std::string FResim;
    std::string FBaslik;
    std::string FArama;
};

// The list of announcements, in the order to show.
class TAcilisEkranlariki : public WireObject {
public:
    static constexpr std::string_view kWireType = "mobilstokunit.TAcilisEkranlariki";
    TAcilisEkranlariki() = default;
    std::string_view WireType() const override { return kWireType; }
    void VisitFields(FieldVisitor& visitor) override;
    // Copies every field from the source.
    void Kopyala(const TAcilisEkranlariki& source);
    bool operator==(const TAcilisEkranlariki& other) const;

    // The vector comes back by const reference, but its elements point to non-const screens, so a
    // caller can still change the screens themselves.
    const std::vector<std::shared_ptr<TAcilisEkran>>& Ekranlar() const { return FEkranlar; }
    // Takes over the vector by move. The screens are shared, not copied, with any other holder of
    // the same pointers.
    void SetEkranlar(std::vector<std::shared_ptr<TAcilisEkran>> value) { FEkranlar = std::move(value); }

private:
    // May hold null pointers. VisitFields passes the vector as a whole, and operator== treats a
    // null entry as equal only to another null.
    std::vector<std::shared_ptr<TAcilisEkran>> FEkranlar;
};
