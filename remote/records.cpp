/*
 * Implements, for each record type, three member functions that each list every field once.
 * VisitFields hands each field by reference to a FieldVisitor under its wire name. Kopyala copies
 * the fields through the public setters, and operator== compares them one by one. CreateWireObject
 * maps a wire type name to a new default record, so a decoder can create the object first and then
 * fill it through VisitFields. WireClassName trims the module off such a name. A field added to a
 * record has to be added to all three member functions, or it is not visited, copied or compared.
 */
#include "remote/records.h"

// The strings passed here are the wire names of the fields, F prefix and mixed case included, in
// the declaration order of the header; changing a string changes the wire form. Each call picks
// the FieldVisitor overload by the member's type. The member goes by non-const reference, so a
// reading visitor stores straight into it.
void TSonucBilgisi::VisitFields(FieldVisitor& visitor) {
    visitor.Field("FBILGISAYARID", FBILGISAYARID);
    visitor.Field("FSaticiMail", FSaticiMail);
    visitor.Field("FSirano", FSirano);
    visitor.Field("FCariAdi", FCariAdi);
    visitor.Field("FSIFRE", FSIFRE);
    visitor.Field("FSaticiNo", FSaticiNo);
    visitor.Field("FCARINO", FCARINO);
    visitor.Field("FAKTIF", FAKTIF);
    visitor.Field("FKullanicimail", FKullanicimail);
    visitor.Field("FADI", FADI);
    visitor.Field("FSaticiTelefon", FSaticiTelefon);
    visitor.Field("Fcarikod", Fcarikod);
    visitor.Field("FVarmi", FVarmi);
    visitor.Field("FSaticiAdi", FSaticiAdi);
    visitor.Field("FBilgiSayarAdi", FBilgiSayarAdi);
    visitor.Field("FDisip", FDisip);
    visitor.Field("FIcip", FIcip);
    visitor.Field("FBilgisayarKullanici", FBilgisayarKullanici);
    // FMusteriTipi and FVersion start at 1, not 0, so a record made by CreateWireObject keeps 1
    // for them if the reading visitor never sets these two fields.
    visitor.Field("FMusteriTipi", FMusteriTipi);
    visitor.Field("FVersion", FVersion);
}

// Each setter takes its argument by value, so every string is copied from the source before it is
// moved in. Kopyala(*this) therefore leaves the record as it was. The order of the calls does not
// matter, since no setter reads another field.
void TSonucBilgisi::Kopyala(const TSonucBilgisi& source) {
    SetBILGISAYARID(source.BILGISAYARID());
    SetSaticiMail(source.SaticiMail());
    SetSirano(source.Sirano());
    SetCariAdi(source.CariAdi());
    SetSIFRE(source.SIFRE());
    SetSaticiNo(source.SaticiNo());
    SetCARINO(source.CARINO());
    SetAKTIF(source.AKTIF());
    SetKullanicimail(source.Kullanicimail());
    SetADI(source.ADI());
    SetSaticiTelefon(source.SaticiTelefon());
    Setcarikod(source.carikod());
    SetVarmi(source.Varmi());
    SetSaticiAdi(source.SaticiAdi());
    SetBilgiSayarAdi(source.BilgiSayarAdi());
    SetDisip(source.Disip());
    SetIcip(source.Icip());
    SetBilgisayarKullanici(source.BilgisayarKullanici());
    SetMusteriTipi(source.MusteriTipi());
    SetVersion(source.Version());
}

// For the string fields == is a byte-wise comparison, so a difference in letter case or a trailing
// space makes two records unequal.
bool TSonucBilgisi::operator==(const TSonucBilgisi& other) const {
    return FBILGISAYARID == other.FBILGISAYARID && FSaticiMail == other.FSaticiMail &&
           FSirano == other.FSirano && FCariAdi == other.FCariAdi && FSIFRE == other.FSIFRE &&
           FSaticiNo == other.FSaticiNo && FCARINO == other.FCARINO && FAKTIF == other.FAKTIF &&
           FKullanicimail == other.FKullanicimail && FADI == other.FADI &&
           FSaticiTelefon == other.FSaticiTelefon && Fcarikod == other.Fcarikod && FVarmi == other.FVarmi &&
           FSaticiAdi == other.FSaticiAdi && FBilgiSayarAdi == other.FBilgiSayarAdi &&
           FDisip == other.FDisip && FIcip == other.FIcip &&
           FBilgisayarKullanici == other.FBilgisayarKullanici && FMusteriTipi == other.FMusteriTipi &&
           FVersion == other.FVersion;
}

void TSiparisDipAyrinti::VisitFields(FieldVisitor& visitor) {
    visitor.Field("FSizinMesaj", FSizinMesaj);
    visitor.Field("FDurumu", FDurumu);
    visitor.Field("FVeren", FVeren);
    visitor.Field("FKargo", FKargo);
    visitor.Field("FBizimMesaj", FBizimMesaj);
    visitor.Field("FTeslimCinsi", FTeslimCinsi);
    visitor.Field("FKargoCinsi", FKargoCinsi);
    visitor.Field("FSaticiNotu", FSaticiNotu);
}

void TSiparisDipAyrinti::Kopyala(const TSiparisDipAyrinti& source) {
    SetSizinMesaj(source.SizinMesaj());
    SetDurumu(source.Durumu());
    SetVeren(source.Veren());
    SetKargo(source.Kargo());
    SetBizimMesaj(source.BizimMesaj());
    SetTeslimCinsi(source.TeslimCinsi());
    SetKargoCinsi(source.KargoCinsi());
    SetSaticiNotu(source.SaticiNotu());
}

bool TSiparisDipAyrinti::operator==(const TSiparisDipAyrinti& other) const {
    return FSizinMesaj == other.FSizinMesaj && FDurumu == other.FDurumu && FVeren == other.FVeren &&
           FKargo == other.FKargo && FBizimMesaj == other.FBizimMesaj && FTeslimCinsi == other.FTeslimCinsi &&
           FKargoCinsi == other.FKargoCinsi && FSaticiNotu == other.FSaticiNotu;
}

void TTusSonuclari::VisitFields(FieldVisitor& visitor) {
    visitor.Field("FAlindi", FAlindi);
    visitor.Field("FOnaylandi", FOnaylandi);
    visitor.Field("FParcaliHazirlandi", FParcaliHazirlandi);
    visitor.Field("FSevkEdildi", FSevkEdildi);
    visitor.Field("FHazirlandi", FHazirlandi);
    visitor.Field("FGoruldu", FGoruldu);
}

void TTusSonuclari::Kopyala(const TTusSonuclari& source) {
    SetAlindi(source.Alindi());
    SetOnaylandi(source.Onaylandi());
    SetParcaliHazirlandi(source.ParcaliHazirlandi());
    SetSevkEdildi(source.SevkEdildi());
    SetHazirlandi(source.Hazirlandi());
    SetGoruldu(source.Goruldu());
}

bool TTusSonuclari::operator==(const TTusSonuclari& other) const {
    return FAlindi == other.FAlindi && FOnaylandi == other.FOnaylandi &&
           FParcaliHazirlandi == other.FParcaliHazirlandi && FSevkEdildi == other.FSevkEdildi &&
           FHazirlandi == other.FHazirlandi && FGoruldu == other.FGoruldu;
}

// FTLBORC, FTLALACAK and FTLBAKIYE go to the double overload of the visitor and FCARINO to the
// int32 one; every other field here is a string.
void TMobilCariBilgisi::VisitFields(FieldVisitor& visitor) {
    visitor.Field("FBILGISAYARID", FBILGISAYARID);
    visitor.Field("FSEHIR", FSEHIR);
    visitor.Field("FFAX1", FFAX1);
    visitor.Field("FSATICIMAIL", FSATICIMAIL);
    visitor.Field("FSATICIADI", FSATICIADI);
    visitor.Field("FCARIADI", FCARIADI);
    visitor.Field("FEMAIL", FEMAIL);
    visitor.Field("FVERGIDAIRESI", FVERGIDAIRESI);
    visitor.Field("FYETKILI", FYETKILI);
    visitor.Field("FAltGrup", FAltGrup);
    visitor.Field("FTEL2", FTEL2);
    visitor.Field("FSIFRE", FSIFRE);
    visitor.Field("FGSM", FGSM);
    visitor.Field("FTEL1", FTEL1);
    visitor.Field("FADRES2", FADRES2);
    visitor.Field("FTLBORC", FTLBORC);
    visitor.Field("FTLALACAK", FTLALACAK);
    visitor.Field("FADRES1", FADRES1);
    visitor.Field("FULKE", FULKE);
    visitor.Field("FAnaGrup", FAnaGrup);
    visitor.Field("FCARINO", FCARINO);
    visitor.Field("FTLBAKIYE", FTLBAKIYE);
    visitor.Field("FVERGINO", FVERGINO);
    visitor.Field("FMAIL", FMAIL);
    visitor.Field("FOzelKod", FOzelKod);
    visitor.Field("FKULLANICIADI", FKULLANICIADI);
    visitor.Field("FSATICITELEFON", FSATICITELEFON);
    visitor.Field("FCARIKOD", FCARIKOD);
    visitor.Field("FFAX2", FFAX2);
    visitor.Field("FILCE", FILCE);
}

void TMobilCariBilgisi::Kopyala(const TMobilCariBilgisi& source) {
    SetBILGISAYARID(source.BILGISAYARID());
    SetSEHIR(source.SEHIR());
    SetFAX1(source.FAX1());
    SetSATICIMAIL(source.SATICIMAIL());
    SetSATICIADI(source.SATICIADI());
    SetCARIADI(source.CARIADI());
    SetEMAIL(source.EMAIL());
    SetVERGIDAIRESI(source.VERGIDAIRESI());
    SetYETKILI(source.YETKILI());
    SetAltGrup(source.AltGrup());
    SetTEL2(source.TEL2());
    SetSIFRE(source.SIFRE());
    SetGSM(source.GSM());
    SetTEL1(source.TEL1());
    SetADRES2(source.ADRES2());
    SetTLBORC(source.TLBORC());
    SetTLALACAK(source.TLALACAK());
    SetADRES1(source.ADRES1());
    SetULKE(source.ULKE());
    SetAnaGrup(source.AnaGrup());
    SetCARINO(source.CARINO());
    SetTLBAKIYE(source.TLBAKIYE());
    SetVERGINO(source.VERGINO());
    SetMAIL(source.MAIL());
    SetOzelKod(source.OzelKod());
    SetKULLANICIADI(source.KULLANICIADI());
    SetSATICITELEFON(source.SATICITELEFON());
    SetCARIKOD(source.CARIKOD());
    SetFAX2(source.FAX2());
    SetILCE(source.ILCE());
}

// The three double fields are compared with ==. A NaN in any of them makes the record unequal even
// to itself, and two balances that differ only by rounding count as different.
bool TMobilCariBilgisi::operator==(const TMobilCariBilgisi& other) const {
    return FBILGISAYARID == other.FBILGISAYARID && FSEHIR == other.FSEHIR && FFAX1 == other.FFAX1 &&
           FSATICIMAIL == other.FSATICIMAIL && FSATICIADI == other.FSATICIADI && FCARIADI == other.FCARIADI &&
           FEMAIL == other.FEMAIL && FVERGIDAIRESI == other.FVERGIDAIRESI && FYETKILI == other.FYETKILI &&
           FAltGrup == other.FAltGrup && FTEL2 == other.FTEL2 && FSIFRE == other.FSIFRE &&
           FGSM == other.FGSM && FTEL1 == other.FTEL1 && FADRES2 == other.FADRES2 &&
           FTLBORC == other.FTLBORC && FTLALACAK == other.FTLALACAK && FADRES1 == other.FADRES1 &&
           FULKE == other.FULKE && FAnaGrup == other.FAnaGrup && FCARINO == other.FCARINO &&
           FTLBAKIYE == other.FTLBAKIYE && FVERGINO == other.FVERGINO && FMAIL == other.FMAIL &&
           FOzelKod == other.FOzelKod && FKULLANICIADI == other.FKULLANICIADI &&
           FSATICITELEFON == other.FSATICITELEFON && FCARIKOD == other.FCARIKOD && FFAX2 == other.FFAX2 &&
           FILCE == other.FILCE;
}

void TAcilisEkran::VisitFields(FieldVisitor& visitor) {
    visitor.Field("FSiraNo", FSiraNo);
    visitor.Field("FResim", FResim);
    visitor.Field("FBaslik", FBaslik);
    visitor.Field("FArama", FArama);
}

void TAcilisEkran::Kopyala(const TAcilisEkran& source) {
    SetSiraNo(source.SiraNo());
    SetResim(source.Resim());
    SetBaslik(source.Baslik());
    SetArama(source.Arama());
}

bool TAcilisEkran::operator==(const TAcilisEkran& other) const {
    return FSiraNo == other.FSiraNo && FResim == other.FResim && FBaslik == other.FBaslik &&
           FArama == other.FArama;
}

// The whole screen list is one field: the visitor receives the vector itself and deals with its
// TAcilisEkran elements through its dedicated overload.
void TAcilisEkranlariki::VisitFields(FieldVisitor& visitor) {
    visitor.Field("FEkranlar", FEkranlar);
}

// Copies the vector of shared_ptr, not the screens. Afterwards both records point at the same
// TAcilisEkran objects, so a change made to a screen through one record is seen through the other.
void TAcilisEkranlariki::Kopyala(const TAcilisEkranlariki& source) {
    SetEkranlar(source.Ekranlar());
}

// Compares the screens by content, not by pointer identity. Lists of different lengths differ. At
// each position both pointers must be null or both set, and set ones must hold equal screens.
// Example: [p, null] equals [q, null] when *p == *q, but equals neither [q] nor [null, q].
bool TAcilisEkranlariki::operator==(const TAcilisEkranlariki& other) const {
    if (FEkranlar.size() != other.FEkranlar.size()) {
        return false;
    }
    for (size_t i = 0; i < FEkranlar.size(); ++i) {
        const auto& a = FEkranlar[i];
        const auto& b = other.FEkranlar[i];
        // The null test runs first, so *a and *b are dereferenced only when a is set; b is then
        // set too, because (a == nullptr) equals (b == nullptr) at that point.
        if ((a == nullptr) != (b == nullptr) || (a && !(*a == *b))) {
            return false;
        }
    }
    return true;
}

// Compares the name exactly and case-sensitively with each class's kWireType, module prefix
// included. "TSonucBilgisi" alone, or the full name in other letter case, therefore yields
// nullptr, which the caller must check before calling VisitFields. A new record class must be
// added here before incoming objects of that type can be created.
std::shared_ptr<WireObject> CreateWireObject(std::string_view wireType) {
    if (wireType == TSonucBilgisi::kWireType) {
        return std::make_shared<TSonucBilgisi>();
    }
    if (wireType == TSiparisDipAyrinti::kWireType) {
        return std::make_shared<TSiparisDipAyrinti>();
    }
    if (wireType == TTusSonuclari::kWireType) {
        return std::make_shared<TTusSonuclari>();
    }
    if (wireType == TMobilCariBilgisi::kWireType) {
        return std::make_shared<TMobilCariBilgisi>();
    }
    if (wireType == TAcilisEkran::kWireType) {
        return std::make_shared<TAcilisEkran>();
    }
    if (wireType == TAcilisEkranlariki::kWireType) {
        return std::make_shared<TAcilisEkranlariki>();
    }
    return nullptr;
}

// Cuts at the last dot: "a.b.TX" gives "TX", a name without a dot comes back whole, and a name
// ending in a dot gives an empty view. The result points into the argument's characters and must
// not outlive them.
std::string_view WireClassName(std::string_view wireType) {
    auto dot = wireType.rfind('.');
    return dot == std::string_view::npos ? wireType : wireType.substr(dot + 1);
}
