/*
 * Generates the demo stock catalogue deterministically: each part index yields one stock item, its
 * warehouse figures and a product picture. GeneratePart seeds its own SeedRandom from the index
 * and takes the part type from the index. It then picks a vehicle and a maker from fixed tables
 * and builds names, codes, OEM numbers and prices from them. PartPicture seeds a second generator
 * from the same index and draws the part's shape on a Canvas, returned as a JPEG. Every draw comes
 * from a generator local to one call, so parts can be generated in any order, but the order of
 * draws inside each function fixes every value after it.
 */
#include "server/seed/partgenerator.h"

#include "server/seed/images.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Selects the drawing in PartPicture; kBox has no case of its own and falls to the default branch.
enum Shape { kPad, kDisc, kCylinder, kStrut, kArm, kBelt, kBulb, kBox };

struct PartType {
    std::string_view name;    // Turkish name
    std::string_view english; // the other name
    std::string_view group;   // main group
    std::string_view code;    // code prefix
    double basePrice;
    bool axle;  // comes as front and rear
    bool sided; // comes as right and left
    std::string_view unit;
    Shape shape;
};

// Indexed by the part index modulo its 45 entries, so consecutive indices walk through every type
// before repeating; a group not named in MakersOf uses the fallback maker list.
const PartType kTypes[] = {
    {"FREN BALATASI", "BRAKE PAD SET", "FREN SİSTEMİ", "FRB", 640, true, false, "TAKIM", kPad},
    {"FREN DİSKİ", "BRAKE DISC", "FREN SİSTEMİ", "FRD", 980, true, false, "ADET", kDisc},
    {"FREN KAMPANASI", "BRAKE DRUM", "FREN SİSTEMİ", "FRK", 870, false, false, "ADET", kDisc},
    {"FREN HORTUMU", "BRAKE HOSE", "FREN SİSTEMİ", "FRH", 160, true, true, "ADET", kBelt},
    {"FREN ANA MERKEZİ", "BRAKE MASTER CYLINDER", "FREN SİSTEMİ", "FRM", 1450, false, false, "ADET",
     kCylinder},
    {"YAĞ FİLTRESİ", "OIL FILTER", "FİLTRE", "FLY", 145, false, false, "ADET", kCylinder},
    {"HAVA FİLTRESİ", "AIR FILTER", "FİLTRE", "FLH", 210, false, false, "ADET", kBox},
    {"POLEN FİLTRESİ", "CABIN FILTER", "FİLTRE", "FLP", 170, false, false, "ADET", kBox},
    {"YAKIT FİLTRESİ", "FUEL FILTER", "FİLTRE", "FLM", 260, false, false, "ADET", kCylinder},
    {"AMORTİSÖR", "SHOCK ABSORBER", "SÜSPANSİYON", "AMR", 1850, true, true, "ADET", kStrut},
    {"AMORTİSÖR TAKOZU", "STRUT MOUNT", "SÜSPANSİYON", "AMT", 420, true, false, "ADET", kDisc},
    {"HELEZON YAY", "COIL SPRING", "SÜSPANSİYON", "HLZ", 760, true, false, "ADET", kStrut},
    {"SALINCAK", "CONTROL ARM", "SÜSPANSİYON", "SLN", 1120, false, true, "ADET", kArm},
    {"ROTİL", "BALL JOINT", "DİREKSİYON", "RTL", 380, false, true, "ADET", kArm},
    {"ROT BAŞI", "TIE ROD END", "DİREKSİYON", "RTB", 340, false, true, "ADET", kArm},
    {"Z ROT", "STABILISER LINK", "DİREKSİYON", "ZRT", 290, true, true, "ADET", kArm},
    {"AKS KÖRÜĞÜ", "CV BOOT KIT", "AKTARMA", "AKK", 230, false, false, "TAKIM", kCylinder},
    {"AKS MİLİ", "DRIVE SHAFT", "AKTARMA", "AKM", 3250, false, true, "ADET", kArm},
    {"DEBRİYAJ SETİ", "CLUTCH KIT", "DEBRİYAJ", "DBS", 3900, false, false, "TAKIM", kDisc},
    {"DEBRİYAJ RULMANI", "RELEASE BEARING", "DEBRİYAJ", "DBR", 690, false, false, "ADET", kDisc},
    {"TRİGER SETİ", "TIMING BELT KIT", "MOTOR", "TRS", 2450, false, false, "TAKIM", kBelt},
    {"TRİGER KAYIŞI", "TIMING BELT", "MOTOR", "TRK", 720, false, false, "ADET", kBelt},
    {"V KAYIŞI", "V-RIBBED BELT", "MOTOR", "VKY", 310, false, false, "ADET", kBelt},
    {"MOTOR KULAĞI", "ENGINE MOUNT", "MOTOR", "MTK", 890, false, true, "ADET", kBox},
    {"SİLİNDİR KAPAK CONTASI", "HEAD GASKET", "CONTA", "CNT", 640, false, false, "ADET", kPad},
    {"KARTER CONTASI", "SUMP GASKET", "CONTA", "CNK", 180, false, false, "ADET", kPad},
    {"DEVİRDAİM POMPASI", "WATER PUMP", "SOĞUTMA", "DVP", 1280, false, false, "ADET", kDisc},
    {"TERMOSTAT", "THERMOSTAT", "SOĞUTMA", "TRM", 390, false, false, "ADET", kCylinder},
    {"RADYATÖR", "RADIATOR", "SOĞUTMA", "RDY", 2750, false, false, "ADET", kBox},
    {"SU HORTUMU", "COOLANT HOSE", "SOĞUTMA", "SHR", 240, false, false, "ADET", kBelt},
    {"ATEŞLEME BUJİSİ", "SPARK PLUG", "ATEŞLEME", "BUJ", 120, false, false, "ADET", kBulb},
    {"ATEŞLEME BOBİNİ", "IGNITION COIL", "ATEŞLEME", "BOB", 980, false, false, "ADET", kBox},
    {"BUJİ KABLOSU TAKIMI", "IGNITION LEAD SET", "ATEŞLEME", "BJK", 450, false, false, "TAKIM", kBelt},
    {"MARŞ MOTORU", "STARTER MOTOR", "ELEKTRİK", "MRS", 4200, false, false, "ADET", kCylinder},
    {"ŞARJ DİNAMOSU", "ALTERNATOR", "ELEKTRİK", "SRJ", 5100, false, false, "ADET", kDisc},
    {"FAR AMPULÜ H7", "HEADLAMP BULB H7", "ELEKTRİK", "AMP", 95, false, false, "ADET", kBulb},
    {"SİS FARI", "FOG LAMP", "AYDINLATMA", "SSF", 780, false, true, "ADET", kBulb},
    {"STOP LAMBASI", "REAR LAMP", "AYDINLATMA", "STP", 1150, false, true, "ADET", kBox},
    {"SİLECEK SÜPÜRGESİ", "WIPER BLADE", "AKSESUAR", "SLC", 190, true, false, "ADET", kBelt},
    {"DİKİZ AYNASI", "DOOR MIRROR", "KAPORTA", "DKZ", 1350, false, true, "ADET", kBox},
    {"KAPI KOLU DIŞ", "OUTER DOOR HANDLE", "KAPORTA", "KPK", 260, true, true, "ADET", kBox},
    {"TEKER RULMANI", "WHEEL BEARING KIT", "AKTARMA", "TKR", 820, true, false, "TAKIM", kDisc},
    {"EGZOZ SUSTURUCUSU", "REAR SILENCER", "EGZOZ", "EGZ", 1650, false, false, "ADET", kCylinder},
    {"ENJEKTÖR", "INJECTOR", "YAKIT SİSTEMİ", "ENJ", 3400, false, false, "ADET", kCylinder},
    {"YAKIT POMPASI", "FUEL PUMP", "YAKIT SİSTEMİ", "YKP", 1900, false, false, "ADET", kCylinder},
};

// Chooses the number pattern in Oem; several makes share one style.
enum OemStyle { kVag, kRenault, kFiat, kFord, kToyota, kHyundai, kOpel, kPsa, kMercedes, kHonda, kBmw };

struct Vehicle {
    std::string_view make;
    std::string_view model;
    OemStyle style;
    // Multiplies the type's base price, so a part on a 1.6 vehicle costs 1.6 times the same type
    // on a 1.0 vehicle before the random spread.
    double priceFactor;
};

const Vehicle kVehicles[] = {
    {"RENAULT", "CLIO III 2005-2012", kRenault, 1.0},
    {"RENAULT", "MEGANE II 2002-2008", kRenault, 1.0},
    {"RENAULT", "FLUENCE 2009-2016", kRenault, 1.05},
    {"RENAULT", "KANGOO II 2008-", kRenault, 1.0},
    {"FIAT", "DOBLO II 2010-", kFiat, 0.95},
    {"FIAT", "LINEA 2007-2015", kFiat, 0.95},
    {"FIAT", "EGEA 2015-", kFiat, 1.0},
    {"FIAT", "FIORINO 2007-", kFiat, 0.9},
    {"VOLKSWAGEN", "GOLF VI 2008-2013", kVag, 1.2},
    {"VOLKSWAGEN", "PASSAT B6 2005-2010", kVag, 1.25},
    {"VOLKSWAGEN", "POLO 2009-2017", kVag, 1.15},
    {"VOLKSWAGEN", "CADDY III 2004-2015", kVag, 1.15},
    {"VOLKSWAGEN", "TRANSPORTER T5 2003-2015", kVag, 1.3},
    {"FORD", "FOCUS II 2004-2011", kFord, 1.05},
    {"FORD", "FIESTA VI 2008-2017", kFord, 1.0},
    {"FORD", "TRANSIT CONNECT 2002-2013", kFord, 1.05},
    {"FORD", "TRANSIT 2006-2014", kFord, 1.2},
    {"TOYOTA", "COROLLA 2007-2013", kToyota, 1.25},
    {"TOYOTA", "YARIS 2005-2011", kToyota, 1.2},
    {"TOYOTA", "HILUX 2005-2015", kToyota, 1.35},
    {"HYUNDAI", "ACCENT ERA 2006-2012", kHyundai, 1.0},
    {"HYUNDAI", "I20 2008-2014", kHyundai, 1.0},
    {"HYUNDAI", "TUCSON 2004-2010", kHyundai, 1.15},
    {"OPEL", "ASTRA H 2004-2010", kOpel, 1.05},
    {"OPEL", "CORSA D 2006-2014", kOpel, 1.0},
    {"OPEL", "VECTRA C 2002-2008", kOpel, 1.1},
    {"PEUGEOT", "206 1998-2012", kPsa, 0.95},
    {"PEUGEOT", "307 2001-2008", kPsa, 1.0},
    {"PEUGEOT", "PARTNER 2008-", kPsa, 1.0},
    {"CITROEN", "C-ELYSEE 2012-", kPsa, 1.0},
    {"MERCEDES-BENZ", "SPRINTER 2006-2018", kMercedes, 1.45},
    {"MERCEDES-BENZ", "C-SERİSİ W204 2007-2014", kMercedes, 1.5},
    {"MERCEDES-BENZ", "VITO W639 2003-2014", kMercedes, 1.4},
    {"DACIA", "LOGAN 2004-2012", kRenault, 0.9},
    {"DACIA", "DUSTER 2010-2017", kRenault, 0.95},
    {"HONDA", "CIVIC 2006-2011", kHonda, 1.2},
    {"BMW", "3 SERİSİ E90 2005-2011", kBmw, 1.6},
};

struct Producer {
    std::string_view brand;
    std::string_view pattern; // '9' a digit, 'A' a letter, anything else as it is
};

const Producer kProducers[] = {
    {"BOSCH", "0 986 499 999"}, {"VALEO", "999999"},         {"SACHS", "999 999"},
    {"TRW", "GDB9999"},         {"MANN-FILTER", "W 999/99"}, {"FEBI", "99999"},
    {"LEMFÖRDER", "99999 99"},  {"GATES", "K099999"},        {"NGK", "AAA9A"},
    {"MAHLE", "OX 999D"},       {"BREMBO", "09.A999.99"},    {"SKF", "VKBA 9999"},
    {"LUK", "999 9999 99"},     {"DELPHI", "AA9999"},        {"CONTINENTAL", "CT9999"},
    {"ZUBRA", "ZP-99999"},
};

// The makers whose parts of a main group the distributor carries.
std::vector<std::string_view> MakersOf(std::string_view group) {
    // Exact byte comparison, so the group text in kTypes must match these UTF-8 names exactly;
    // groups such as KAPORTA or EGZOZ get the last list.
    if (group == "FREN SİSTEMİ") {
        return {"BOSCH", "TRW", "BREMBO", "FEBI", "DELPHI", "ZUBRA"};
    }
    if (group == "FİLTRE") {
        return {"MANN-FILTER", "MAHLE", "BOSCH", "FEBI", "ZUBRA"};
    }
    if (group == "SÜSPANSİYON" || group == "DİREKSİYON" || group == "AKTARMA") {
        return {"SACHS", "LEMFÖRDER", "TRW", "FEBI", "SKF", "ZUBRA"};
    }
    if (group == "DEBRİYAJ") {
        return {"LUK", "SACHS", "VALEO"};
    }
    if (group == "MOTOR" || group == "CONTA") {
        return {"GATES", "CONTINENTAL", "SKF", "FEBI", "ZUBRA"};
    }
    if (group == "SOĞUTMA") {
        return {"VALEO", "MAHLE", "FEBI", "ZUBRA"};
    }
    if (group == "ATEŞLEME") {
        return {"NGK", "BOSCH", "DELPHI"};
    }
    if (group == "ELEKTRİK" || group == "AYDINLATMA") {
        return {"BOSCH", "VALEO", "ZUBRA"};
    }
    return {"BOSCH", "FEBI", "ZUBRA"};
}

// Falls back to the first producer for an unknown brand; every name MakersOf returns is present in
// kProducers.
const Producer& ProducerNamed(std::string_view brand) {
    for (const Producer& p : kProducers) {
        if (p.brand == brand) {
            return p;
        }
    }
    return kProducers[0];
}

// 23 letters with I, O and Q left out; sizeof counts the closing NUL, so sizeof - 2 is the index
// of the last letter.
const char kLetters[] = "ABCDEFGHJKLMNPRSTUVWXYZ";

// Draws one number per '9' or 'A', in order; "GDB9999" becomes GDB plus four random digits, and
// every such character, even inside a word, uses up a draw.
std::string FromPattern(SeedRandom& rng, std::string_view pattern) {
    std::string out;
    for (char c : pattern) {
        if (c == '9') {
            out += static_cast<char>('0' + rng.Int(0, 9));
        } else if (c == 'A') {
            out += kLetters[rng.Int(0, static_cast<int>(sizeof kLetters) - 2)];
        } else {
            out += c;
        }
    }
    return out;
}

// An OEM number in the way the vehicle maker writes its numbers.
std::string Oem(SeedRandom& rng, OemStyle style) {
    switch (style) {
    case kVag:
        // Each style with two patterns first spends one draw on Chance, before the chosen
        // pattern's own draws.
        return FromPattern(rng, rng.Chance(0.5) ? "9A9 999 999 AA" : "9A9 999 999");
    case kRenault:
        return FromPattern(rng, rng.Chance(0.5) ? "77 01 999 999" : "82 00 999 999");
    case kFiat:
        return FromPattern(rng, rng.Chance(0.5) ? "46 999 999" : "51 999 999");
    case kFord:
        return FromPattern(rng, rng.Chance(0.5) ? "1 999 999" : "9A99-9A999-AA");
    case kToyota:
        return FromPattern(rng, "99999-9A999");
    case kHyundai:
        return FromPattern(rng, "99999-9AA99");
    case kOpel:
        return FromPattern(rng, rng.Chance(0.5) ? "93 999 999" : "13 999 999");
    case kPsa:
        return FromPattern(rng, rng.Chance(0.5) ? "9999.99" : "9999 9999 99");
    case kMercedes:
        return FromPattern(rng, "A 999 999 99 99");
    case kHonda:
        return FromPattern(rng, "99999-AAA-A99");
    case kBmw:
        return FromPattern(rng, "99 99 9 999 999");
    }
    return {};
}

// "CLIO III 2005-2012" -> "CLIO III": the model without its years.
std::string ModelName(std::string_view model) {
    std::string out;
    size_t start = 0;
    while (start < model.size()) {
        size_t end = model.find(' ', start);
        if (end == std::string_view::npos) {
            end = model.size();
        }
        std::string_view token = model.substr(start, end - start);
        // Stops at the first word that starts with a digit and contains a hyphen: "ABC II
        // 2005-2012" keeps "ABC II", and "3 X 2005-2011" keeps "3 X" because the 3 has no hyphen.
        if (!token.empty() && token[0] >= '0' && token[0] <= '9' &&
            token.find('-') != std::string_view::npos) {
            break;
        }
        out += (out.empty() ? "" : " ") + std::string(token);
        start = end + 1;
    }
    return out;
}

double RoundPrice(double p) {
    // Nearest half unit: 1234.26 doubles to 2468.52, rounds to 2469 and halves to 1234.5.
    return std::round(p * 2) / 2; // to 50 kuruş, as the price lists are written
}

} // namespace

std::uint64_t SeedRandom::Next() {
    // Adds a fixed increment to the state and scrambles the result with two xor-shift-multiply
    // rounds; the same seed always gives the same sequence.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int SeedRandom::Int(int lo, int hi) {
    // Inclusive at both ends, by taking the 64-bit draw modulo the range: Int(1, 120) gives Next()
    // % 120 + 1.
    return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
}

double SeedRandom::Real(double lo, double hi) {
    // The top 53 bits divided by 2^53 give a fraction in [0, 1), so the result is at least lo and
    // below hi.
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) / 9007199254740992.0;
}

GeneratedPart GeneratePart(int index) {
    // Seeded from the index alone, so part n comes out the same whichever parts were generated
    // before it.
    SeedRandom rng(0x5A0B5EEDULL * 31 + static_cast<std::uint64_t>(index));
    constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];
    constexpr int kVehicleCount = sizeof kVehicles / sizeof kVehicles[0];
    const PartType& type = kTypes[index % kTypeCount];
    // Each block of 45 consecutive indices shares a base vehicle, shifted by 0 to 3: index 100
    // takes type 100 % 45 = 10, the strut mount, and vehicle (2 + r) % 37, one of entries 2 to 5.
    const Vehicle& vehicle = kVehicles[(index / kTypeCount + rng.Int(0, 3)) % kVehicleCount];
    std::vector<std::string_view> makers = MakersOf(type.group);
    const Producer& producer =
        ProducerNamed(makers[static_cast<size_t>(rng.Int(0, static_cast<int>(makers.size()) - 1))]);

    GeneratedPart part;
    StockItemRecord& it = part.item;
    std::string position, positionEn;
    // Front is a little likelier than rear; a type with both flags gets both words, as in " ÖN
    // SAĞ", and each word keeps its leading space for the name join.
    if (type.axle) {
        bool front = rng.Chance(0.55);
        position += front ? " ÖN" : " ARKA";
        positionEn += front ? " FRONT" : " REAR";
    }
    if (type.sided) {
        bool right = rng.Chance(0.5);
        position += right ? " SAĞ" : " SOL";
        positionEn += right ? " RIGHT" : " LEFT";
    }
    std::string modelName = ModelName(vehicle.model);
    // Code and barcode grow with the index: index 0 gives FRB-10000 and 86900000.
    it.code = std::string(type.code) + "-" + std::to_string(10000 + index);
    it.barcodeNo = 86900000 + index;
    it.name = std::string(type.name) + position + " " + std::string(vehicle.make) + " " + modelName;
    it.otherName = std::string(type.english) + positionEn;
    it.brand = vehicle.make;
    it.model = vehicle.model;
    // Multiplying by 7919 before the modulo spreads neighbouring indices apart; for non-negative
    // products the number stays within 100000 to 999999.
    it.finishCode = "F" + std::to_string(100000 + (index * 7919) % 900000);
    it.producerCode = FromPattern(rng, producer.pattern);
    it.specialCode = producer.brand;
    it.oem1 = Oem(rng, vehicle.style);
    // OEM numbers form a chain: a third is only tried when a second exists, and a fourth only
    // after a third. The && skips the Chance draw when the earlier number is missing, which shifts
    // every later draw.
    if (rng.Chance(0.6)) {
        it.oem2 = Oem(rng, vehicle.style);
    }
    if (!it.oem2.empty() && rng.Chance(0.45)) {
        it.oem3 = Oem(rng, vehicle.style);
    }
    if (!it.oem3.empty() && rng.Chance(0.35)) {
        it.oem4 = Oem(rng, vehicle.style);
    }
    it.oemNo = it.oem1;
    it.unit = type.unit;
    it.mainGroup = type.group;
    it.dpCode = "DP" + std::to_string(20000 + index % 70000);
    it.pCode = type.code;
    it.taxRate = 20;
    // Example: a 640 brake pad set on a 1.2 vehicle with a spread of 1.0 lists at 768; the spread
    // runs from 0.85 up to, but not including, 1.35.
    it.listPrice = RoundPrice(type.basePrice * vehicle.priceFactor * rng.Real(0.85, 1.35));
    // One index in 31 is marked new: 4, 35, 66 and so on.
    it.isNew = index % 31 == 4;

    // Warehouse 1 uses every status: mostly in stock, the rest spread over the others.
    int roll = rng.Int(0, 99);
    // Rolls 0-54 give 1, 55-64 give 0, 65-74 give 2, 75-84 give 3, 85-91 give 4 and 92-99 give 5,
    // so 55, 10, 10, 10, 7 and 8 percent.
    part.status1 = roll < 55 ? 1 : roll < 65 ? 0 : roll < 75 ? 2 : roll < 85 ? 3 : roll < 92 ? 4 : 5;
    // A quantity is only drawn for status 1, so the other statuses spend no draw here.
    part.quantity1 = part.status1 == 1 ? rng.Int(1, 120) : 0;
    part.status2 = rng.Chance(0.4) ? 1 : 0;
    part.quantity2 = part.status2 == 1 ? rng.Int(1, 60) : 0;
    // Statuses 3 and 5 also draw an incoming quantity; for the others incoming is left untouched.
    if (part.status1 == 3 || part.status1 == 5) {
        part.incoming = rng.Int(5, 100);
    }
    // Indices 7, 30, 53 and every 23rd after them get a campaign price of 75 to 90 percent of the
    // list price, rounded again to the half unit.
    if (index % 23 == 7) {
        static const double kCampaignFactors[] = {0.75, 0.8, 0.85, 0.9};
        part.campaignPrice = RoundPrice(it.listPrice * kCampaignFactors[rng.Int(0, 3)]);
    }
    part.shape = type.shape;
    return part;
}

std::string PartPicture(const GeneratedPart& part, int index) {
    // A separate seed keeps the picture colours independent of GeneratePart's draws, so changing
    // the draw order in one function leaves the other's output unchanged.
    SeedRandom rng(0x91C7ULL + static_cast<std::uint64_t>(index));
    Canvas c(240, 180);
    // Moves a base channel value by up to 25 either way, clamped to 0-255.
    auto tone = [&](int base) {
        return static_cast<std::uint8_t>(std::clamp(base + rng.Int(-25, 25), 0, 255));
    };
    // Shapes are painted in order, later ones over earlier ones; the footer band drawn last covers
    // everything from row 156 down.
    c.VerticalGradient({250, 250, 252}, {214, 220, 228});
    Rgb metal{tone(150), tone(155), tone(165)};
    Rgb dark{tone(60), tone(62), tone(70)};
    Rgb accent{tone(200), tone(40), tone(40)};
    switch (part.shape) {
    case kPad:
        c.FillRect(50, 60, 140, 60, dark);
        c.FillRect(58, 68, 124, 44, metal);
        c.FillRect(60, 110, 120, 6, accent);
        break;
    case kDisc:
        c.FillRing(120, 85, 62, 20, metal);
        c.FillRing(120, 85, 20, 8, dark);
        for (int k = 0; k < 5; ++k) {
            // Five bolt holes 72 degrees apart on a 14-pixel circle around the hub; the int casts
            // truncate toward zero.
            double a = k * 2 * 3.14159265 / 5;
            c.FillCircle(120 + static_cast<int>(14 * std::cos(a)), 85 + static_cast<int>(14 * std::sin(a)), 3,
                         dark);
        }
        break;
    case kCylinder:
        c.FillRect(85, 40, 70, 100, accent);
        c.FillRect(85, 40, 70, 12, dark);
        c.FillRect(95, 60, 10, 70, Rgb{230, 230, 230});
        break;
    case kStrut:
        c.FillRect(112, 20, 16, 70, metal);
        c.FillRect(104, 80, 32, 70, dark);
        c.FillCircle(120, 20, 12, metal);
        c.FillCircle(120, 152, 10, metal);
        break;
    case kArm:
        c.FillRect(40, 80, 160, 22, dark);
        c.FillCircle(40, 91, 18, metal);
        c.FillCircle(200, 91, 18, metal);
        c.FillCircle(120, 91, 9, accent);
        break;
    case kBelt:
        c.FillRing(120, 85, 65, 55, dark);
        c.FillRing(120, 85, 30, 22, metal);
        break;
    case kBulb:
        c.FillCircle(120, 70, 38, Rgb{250, 240, 190});
        c.FillRect(104, 100, 32, 40, metal);
        break;
    default:
        c.FillRect(55, 45, 130, 90, metal);
        c.FillRect(65, 55, 110, 70, Rgb{235, 236, 240});
        c.FillRect(65, 85, 110, 6, accent);
        break;
    }
    c.FillRect(0, 156, 240, 24, Rgb{40, 44, 52});
    // A 9-character code at scale 2 is 9 x 12 = 108 pixels wide, so it ends at x 116, before the
    // maker text at 170.
    c.Text(8, 161, part.item.code, 2, Rgb{255, 255, 255});
    // At scale 1, only the first eight bytes of the maker name are drawn beside the code.
    c.Text(170, 163, part.item.specialCode.substr(0, 8), 1, Rgb{255, 200, 0});
    return EncodeJpeg(c, 75);
}
