/*
 * Checks the JSON wire format by encoding values with EncodeValue, EncodeCall and EncodeAnswer,
 * reading them back with the matching decoders, and comparing the results or the exact text.
 * Records travel as objects with a qualified type name, a numeric id and their F-prefixed fields,
 * and an object met again travels as a ref to that id. Tables (data packets) travel as a column
 * list plus rows of cells. Answers holding tables are read both by a one-pass scan and through a
 * parse tree, and the two must agree. Refused input raises WireFormatError, and most cases check
 * part of its message text.
 */
#include "remote/wire.h"

#include "common/dates.h"
#include "remote/answerscan.h"
#include "remote/packetcolumn.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Builds a login record whose fields hold values that are easy to damage on the way: a quote, a
// backslash, Turkish letters in both cases, a boolean and several small integers. Any field the
// encoder drops or escapes wrongly then breaks the equality check of the round trip.
std::shared_ptr<TSonucBilgisi> SampleLogin() {
    auto k = std::make_shared<TSonucBilgisi>();
    k->SetBILGISAYARID("DEMO-BAYI3");
    k->SetSaticiMail("satis@zubra.com.tr");
    k->SetSirano(17);
    // The embedded double quotes must come back unescaped after one encode and decode.
    k->SetCariAdi("Öztürk Oto Yedek Parça \"Şube\"");
    // A single backslash followed by a digit, so the escape written for the backslash must not
    // swallow the digit.
    k->SetSIFRE("gizli\\1");
    k->SetSaticiNo(2);
    k->SetCARINO(1042);
    k->SetAKTIF(1);
    k->SetKullanicimail("bayi@ornek.com");
    // Dotted and dotless i in both cases, plus other Turkish letters, all multi-byte in UTF-8.
    k->SetADI("ığüşöç İĞÜŞÖÇ");
    k->SetSaticiTelefon("0212 555 00 00");
    k->Setcarikod("120.01.042");
    k->SetVarmi(true);
    k->SetSaticiAdi("Ayşe Yılmaz");
    k->SetBilgiSayarAdi("MAGAZA-PC");
    k->SetDisip("85.10.1.2");
    k->SetIcip("192.168.1.20");
    k->SetBilgisayarKullanici("kasa");
    k->SetMusteriTipi(3);
    k->SetVersion(4);
    return k;
}

// An account record with money values that a careless number format would change: 0.1 has no exact
// binary form, and the balance is negative.
std::shared_ptr<TMobilCariBilgisi> SampleCari() {
    auto c = std::make_shared<TMobilCariBilgisi>();
    c->SetBILGISAYARID("X1");
    c->SetSEHIR("İstanbul");
    c->SetCARIADI("Güneş Otomotiv");
    c->SetTLBORC(12345.67);
    c->SetTLALACAK(0.1);
    c->SetTLBAKIYE(-98.25);
    c->SetCARINO(7);
    // A newline inside a text field has to travel escaped and come back as one character.
    c->SetILCE("Kadıköy\n2. kat");
    return c;
}

// Makes one screen entry with the given number and title, so lists can hold distinct entries or
// one entry placed twice.
std::shared_ptr<TAcilisEkran> Screen(int no, std::string title) {
    auto e = std::make_shared<TAcilisEkran>();
    e->SetSiraNo(no);
    e->SetResim("FFD8FFE0");
    e->SetBaslik(std::move(title));
    e->SetArama("#KAMPANYA#");
    return e;
}

// Round trip of one record: encode, decode, and compare with the record's own equality.
struct RecordCase {
    // Used by the generator at the end of the instantiation as the test's name suffix, so it must
    // contain only letters, digits and underscores.
    const char* name;
    // Called once per test run, so every run encodes a freshly built record.
    std::function<ObjectPtr()> make;
    // Compares the original and the decoded record through the record type's own equality.
    std::function<bool(const WireObject&, const WireObject&)> equal;
};

// The returned comparer casts both objects to T and yields false when either is some other type,
// so a record decoded as the wrong type fails the check instead of being compared field by field.
template <typename T> std::function<bool(const WireObject&, const WireObject&)> EqualAs() {
    return [](const WireObject& a, const WireObject& b) {
        const auto* x = dynamic_cast<const T*>(&a);
        const auto* y = dynamic_cast<const T*>(&b);
        return x != nullptr && y != nullptr && *x == *y;
    };
}

class RecordRoundTrip : public ::testing::TestWithParam<RecordCase> {};

// The wire type passed to DecodeValue is the expected type, so the decoder checks the type it
// reads against it as well as building the object.
TEST_P(RecordRoundTrip, KeepsEveryField) {
    ObjectPtr original = GetParam().make();
    std::string json = EncodeValue(ValueKind::Object, original);
    Value decoded = DecodeValue(ValueKind::Object, json, original->WireType());
    // std::get throws if the decoded value holds something other than an ObjectPtr, which gtest
    // reports as a failure.
    auto object = std::get<ObjectPtr>(decoded);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->WireType(), original->WireType());
    // Decoding must build a new object rather than hand back the one that was encoded.
    EXPECT_NE(object.get(), original.get());
    // On failure the encoded JSON is printed, which shows which field went wrong.
    EXPECT_TRUE(GetParam().equal(*original, *object)) << json;
    // The decoded record writes the same text again.
    EXPECT_EQ(EncodeValue(ValueKind::Object, object), json);
}

// The last argument turns each case's name field into the gtest parameter name, so a failure reads
// as, for example, Wire/RecordRoundTrip.KeepsEveryField/TTusSonuclari.
INSTANTIATE_TEST_SUITE_P(
    Wire, RecordRoundTrip,
    ::testing::Values(
        RecordCase{"TSonucBilgisi", [] { return ObjectPtr(SampleLogin()); }, EqualAs<TSonucBilgisi>()},
        RecordCase{"TSiparisDipAyrinti",
                   [] {
                       auto d = std::make_shared<TSiparisDipAyrinti>();
                       d->SetSizinMesaj("Acil");
                       d->SetDurumu("Onaylandı");
                       d->SetVeren("Mehmet");
                       d->SetKargo("Yurtiçi");
                       // An empty string field has to stay an empty string rather than turn into
                       // null or go missing.
                       d->SetBizimMesaj("");
                       d->SetTeslimCinsi("Kargo");
                       d->SetKargoCinsi("Alıcı ödemeli");
                       d->SetSaticiNotu("tamam");
                       return ObjectPtr(d);
                   },
                   EqualAs<TSiparisDipAyrinti>()},
        RecordCase{"TTusSonuclari",
                   [] {
                       auto t = std::make_shared<TTusSonuclari>();
                       t->SetAlindi(1);
                       t->SetOnaylandi(-2);
                       // The largest int32 value.
                       t->SetParcaliHazirlandi(2147483647);
                       // The smallest int32 value, written as an expression because the literal
                       // 2147483648 does not fit in an int and would give its negation a wider
                       // type.
                       t->SetSevkEdildi(-2147483647 - 1);
                       t->SetHazirlandi(5);
                       t->SetGoruldu(6);
                       return ObjectPtr(t);
                   },
                   EqualAs<TTusSonuclari>()},
        RecordCase{"TMobilCariBilgisi", [] { return ObjectPtr(SampleCari()); }, EqualAs<TMobilCariBilgisi>()},
        RecordCase{"TAcilisEkran", [] { return ObjectPtr(Screen(3, "Yeni ürünler")); },
                   EqualAs<TAcilisEkran>()},
        RecordCase{"TAcilisEkranlarikiEmpty",
                   [] { return ObjectPtr(std::make_shared<TAcilisEkranlariki>()); },
                   EqualAs<TAcilisEkranlariki>()},
        RecordCase{"TAcilisEkranlarikiTwo",
                   [] {
                       // A list of two distinct entries, unlike the shared-entry case further
                       // down.
                       auto list = std::make_shared<TAcilisEkranlariki>();
                       list->SetEkranlar({Screen(1, "Bir"), Screen(2, "İki")});
                       return ObjectPtr(list);
                   },
                   EqualAs<TAcilisEkranlariki>()}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the exact text: the type name carries its unit prefix, the outermost object gets id 1, and
// the fields appear in declaration order with their F prefix. Reordering or renaming a field
// changes this text and breaks older readers that expect it.
TEST(WireObjects, WritesTypeIdAndFieldsInDeclarationOrder) {
    auto t = std::make_shared<TTusSonuclari>();
    t->SetAlindi(1);
    t->SetOnaylandi(2);
    t->SetParcaliHazirlandi(3);
    t->SetSevkEdildi(4);
    t->SetHazirlandi(5);
    t->SetGoruldu(6);
    EXPECT_EQ(EncodeValue(ValueKind::Object, ObjectPtr(t)),
              R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{"FAlindi":1,"FOnaylandi":2,)"
              R"("FParcaliHazirlandi":3,"FSevkEdildi":4,"FHazirlandi":5,"FGoruldu":6}})");
}

// A null object pointer encodes as the JSON literal null, and null decodes to an empty ObjectPtr
// when no expected type is given.
TEST(WireObjects, NilIsNullBothWays) {
    EXPECT_EQ(EncodeValue(ValueKind::Object, ObjectPtr()), "null");
    EXPECT_EQ(std::get<ObjectPtr>(DecodeValue(ValueKind::Object, "null")), nullptr);
}

// The same pointer placed at positions 0 and 2 of the list, with a null between them. The list
// takes id 1, so its first element gets id 2 and the third position refers back to id 2.
TEST(WireObjects, RepeatedObjectTravelsAsRefAndComesBackShared) {
    auto shared = Screen(7, "Aynı");
    auto list = std::make_shared<TAcilisEkranlariki>();
    list->SetEkranlar({shared, nullptr, shared});
    std::string json = EncodeValue(ValueKind::Object, ObjectPtr(list));
    // The first occurrence is written in full, starting with its fields.
    EXPECT_NE(json.find(R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[)"
                        R"({"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":7,)"),
              std::string::npos)
        << json;
    // The repeat carries only its type and "ref":2, with no id or fields, and the null element
    // stays a plain null.
    EXPECT_NE(json.find(R"(,null,{"type":"mobilstokunit.TAcilisEkran","ref":2}]}})"), std::string::npos)
        << json;

    // Decoding with the list's own wire type as the expected type.
    auto decoded = std::dynamic_pointer_cast<TAcilisEkranlariki>(
        std::get<ObjectPtr>(DecodeValue(ValueKind::Object, json, TAcilisEkranlariki::kWireType)));
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->Ekranlar().size(), 3u);
    EXPECT_EQ(decoded->Ekranlar()[1], nullptr);
    // The ref must resolve to the very object decoded at position 0, not to a copy, so sharing
    // survives the round trip.
    EXPECT_EQ(decoded->Ekranlar()[0], decoded->Ekranlar()[2]);
    // Compares values, since the decoded entry is a different object from the original shared one.
    EXPECT_EQ(*decoded->Ekranlar()[0], *shared);
}

// An empty JSON array decodes to an empty list, not to an error or to null.
TEST(WireObjects, EmptyArrayGivesEmptyList) {
    auto decoded = std::dynamic_pointer_cast<TAcilisEkranlariki>(std::get<ObjectPtr>(
        DecodeValue(ValueKind::Object,
                    R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[]}})")));
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->Ekranlar().empty());
}

// A money field written as a whole number (100) still lands in the double field, and the decimal
// values come back within double precision.
TEST(WireObjects, MoneyWithDecimalsStaysDouble) {
    auto decoded = std::dynamic_pointer_cast<TMobilCariBilgisi>(std::get<ObjectPtr>(DecodeValue(
        ValueKind::Object, R"({"type":"mobilstokunit.TMobilCariBilgisi","id":1,"fields":)"
                           R"({"FTLBORC":1234.56,"FTLALACAK":0.05,"FCARINO":12,"FTLBAKIYE":100}})")));
    ASSERT_NE(decoded, nullptr);
    EXPECT_DOUBLE_EQ(decoded->TLBORC(), 1234.56);
    EXPECT_DOUBLE_EQ(decoded->TLALACAK(), 0.05);
    EXPECT_DOUBLE_EQ(decoded->TLBAKIYE(), 100.0);
    EXPECT_EQ(decoded->CARINO(), 12);
}

// Fields are matched by name, so an unknown name such as FYeniAlan is skipped, and fields absent
// from the text keep the record's default: 1 for MusteriTipi and an empty ADI.
TEST(WireObjects, FieldsAreSetByNameUnknownOnesIgnoredMissingOnesDefault) {
    auto decoded = std::dynamic_pointer_cast<TSonucBilgisi>(std::get<ObjectPtr>(
        DecodeValue(ValueKind::Object, R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":)"
                                       R"({"FVersion":4,"FYeniAlan":"x","FCARINO":5,"FVarmi":true}})")));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->CARINO(), 5);
    EXPECT_EQ(decoded->Version(), 4);
    EXPECT_TRUE(decoded->Varmi());
    EXPECT_EQ(decoded->MusteriTipi(), 1);
    EXPECT_EQ(decoded->ADI(), "");
}

// A freshly constructed record has all six counters at zero. Kopyala copies values, so changing
// the source afterwards leaves the copy's Alindi at 1.
TEST(TransferRecords, TusSonuclariKopyalaEqualsAndFreshOneIsZero) {
    TTusSonuclari fresh;
    EXPECT_EQ(fresh.Alindi(), 0);
    EXPECT_EQ(fresh.Onaylandi(), 0);
    EXPECT_EQ(fresh.ParcaliHazirlandi(), 0);
    EXPECT_EQ(fresh.SevkEdildi(), 0);
    EXPECT_EQ(fresh.Hazirlandi(), 0);
    EXPECT_EQ(fresh.Goruldu(), 0);

    auto received = std::dynamic_pointer_cast<TTusSonuclari>(std::get<ObjectPtr>(DecodeValue(
        ValueKind::Object, R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{"FAlindi":1,"FOnaylandi":2,)"
                           R"("FParcaliHazirlandi":3,"FSevkEdildi":4,"FHazirlandi":5,"FGoruldu":6}})")));
    ASSERT_NE(received, nullptr);
    TTusSonuclari copy;
    copy.Kopyala(*received);
    EXPECT_EQ(copy, *received);
    received->SetAlindi(99);
    EXPECT_EQ(copy.Alindi(), 1);
}

// A JSON text that must be refused, the expected type to pass (empty for none), and a substring
// the error message must contain.
struct BadObject {
    const char* name;
    const char* json;
    const char* expectedType;
    const char* message; // part of the error text
};

class BadObjects : public ::testing::TestWithParam<BadObject> {};

// FAIL records a fatal failure and returns rather than throwing, so it is not caught here. Any
// exception other than WireFormatError escapes and gtest reports it as a failure.
TEST_P(BadObjects, AreErrors) {
    try {
        DecodeValue(ValueKind::Object, GetParam().json, GetParam().expectedType);
        FAIL() << "no error for " << GetParam().json;
    } catch (const WireFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// An unknown type name is reported as unknown even when an expected type is given, so the type
// lookup comes before the expected-type check. An integer for a boolean record field is refused,
// unlike table cells. DanglingRef uses an id no earlier object had. DuplicateId reuses the list's
// id 1 for its element.
INSTANTIATE_TEST_SUITE_P(
    Wire, BadObjects,
    ::testing::Values(
        BadObject{"UnknownType", R"({"type":"baglantiu.TYok","id":1,"fields":{}})", "",
                  "unknown object type"},
        BadObject{"UnknownTypeWhereLoginExpected", R"({"type":"x.Y","id":1,"fields":{}})",
                  "baglantiu.TSonucBilgisi", "unknown object type"},
        BadObject{"OtherRecordType", R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{}})",
                  "baglantiu.TSonucBilgisi", "expected an object of type baglantiu.TSonucBilgisi"},
        BadObject{"NoType", R"({"id":1,"fields":{}})", "", "without \"type\""},
        BadObject{"NoFields", R"({"type":"baglantiu.TTusSonuclari","id":1})", "", "without \"fields\""},
        BadObject{"StringForInt", R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{"FAlindi":"1"}})", "",
                  "field FAlindi"},
        BadObject{"FractionForInt", R"({"type":"baglantiu.TTusSonuclari","id":1,"fields":{"FAlindi":1.5}})",
                  "", "fraction"},
        BadObject{"IntForBool", R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FVarmi":1}})", "",
                  "field FVarmi"},
        BadObject{"DanglingRef",
                  R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":)"
                  R"([{"type":"mobilstokunit.TAcilisEkran","ref":5}]}})",
                  "", "names no earlier object"},
        BadObject{"WrongElementType",
                  R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":)"
                  R"([{"type":"baglantiu.TTusSonuclari","id":2,"fields":{}}]}})",
                  "", "expected an object of type mobilstokunit.TAcilisEkran"},
        BadObject{"DuplicateId",
                  R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":)"
                  R"([{"type":"mobilstokunit.TAcilisEkran","id":1,"fields":{}}]}})",
                  "", "occurs twice"},
        BadObject{"Malformed", R"({"type":"baglantiu.TTusSonuclari",)", "", "malformed JSON"},
        BadObject{"NotAnObject", R"([1,2])", "", "expected an object"}),
    [](const auto& info) { return std::string(info.param.name); });

// One column of every type, with a null in each and awkward values.
PacketPtr EveryColumnType() {
    // Builds a table with one column of each field type. The third value of each column definition
    // is the size, set only for the string column. Row 0 holds extreme or awkward values, row 1 is
    // left all null, and row 2 holds zero, empty and false values that must not be read back as
    // null.
    auto p = std::make_shared<DataPacket>(std::vector<ColumnDef>{
        {"STOKNO", FieldType::Integer, 0},
        {"BUYUK", FieldType::LargeInt, 0},
        {"ORAN", FieldType::Float, 0},
        {"FIYAT", FieldType::Currency, 0},
        {"TUTAR", FieldType::Bcd, 0},
        {"ADI", FieldType::String, 100},
        {"SECIM", FieldType::Boolean, 0},
        {"TARIH", FieldType::Date, 0},
        {"SAAT", FieldType::Time, 0},
        {"ZAMAN", FieldType::DateTime, 0},
        {"RESIM", FieldType::Blob, 0},
    });
    size_t r = p->AppendRow();
    // The smallest int32 value.
    p->SetInt(r, 0, -2147483647 - 1);
    // 2^53 + 1, which a double cannot hold exactly, so the large-integer column must travel as an
    // integer and not pass through a double.
    p->SetInt(r, 1, 9007199254740993LL);
    // Has no exact binary form, so it only round-trips if the encoder writes enough digits.
    p->SetDouble(r, 2, 0.1);
    p->SetDouble(r, 3, 1234567.89);
    p->SetDouble(r, 4, -0.005);
    p->SetString(r, 5, "Fren Balatası \"Ön\" — İĞÜŞÖÇ ığüşöç \\ \t");
    p->SetBool(r, 6, true);
    // A leap day, which the date text has to keep.
    p->SetDouble(r, 7, DayNumber({2024, 2, 29}));
    // 13:05:09 as a fraction of a day, (13·3600 + 5·60 + 9) / 86400 = 47109/86400, which must be
    // written as "13:05:09".
    p->SetDouble(r, 8, (13 * 3600 + 5 * 60 + 9) / 86400.0);
    // A day number plus the time of day 23:59:58, written as a single date-time text.
    p->SetDouble(r, 9, DayNumber({1999, 12, 31}) + (23 * 3600 + 59 * 60 + 58) / 86400.0);
    // The explicit length of 12 keeps the embedded zero byte, which a C-string constructor would
    // cut off. The blob column must carry arbitrary bytes.
    p->SetString(r, 10, std::string("\xFF\xD8\x00\x01\x80 binary", 12));
    // A row that is appended and never set keeps every cell null.
    p->AppendRow(); // all nulls
    // Only columns 0, 5, 6 and 10 are set, so the rest of this row stays null.
    r = p->AppendRow();
    p->SetInt(r, 0, 0);
    p->SetString(r, 5, "");
    p->SetBool(r, 6, false);
    p->SetString(r, 10, "");
    return p;
}

// The table is written as a Packet and read back as a Reader, so both kinds share one table form.
TEST(WireTables, RoundTripOfEveryColumnTypeWithNulls) {
    PacketPtr original = EveryColumnType();
    std::string json = EncodeValue(ValueKind::Packet, original);
    // The string column carries its size, and the other column headers are checked only through
    // the round trip below.
    EXPECT_NE(json.find(R"({"name":"ADI","type":"string","size":100})"), std::string::npos) << json;
    // Date, time and date-time cells are written as texts in this exact form.
    EXPECT_NE(json.find(R"("2024-02-29","13:05:09","1999-12-31T23:59:58")"), std::string::npos) << json;
    // The all-null row is written as eleven JSON nulls.
    EXPECT_NE(json.find(R"([null,null,null,null,null,null,null,null,null,null,null])"), std::string::npos);

    auto decoded = std::get<PacketPtr>(DecodeValue(ValueKind::Reader, json));
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->ColumnCount(), original->ColumnCount());
    ASSERT_EQ(decoded->RowCount(), original->RowCount());
    for (size_t c = 0; c < original->ColumnCount(); ++c) {
        EXPECT_EQ(decoded->Column(c).name, original->Column(c).name);
        EXPECT_EQ(decoded->Column(c).type, original->Column(c).type);
        EXPECT_EQ(decoded->Column(c).size, original->Column(c).size);
        for (size_t r = 0; r < original->RowCount(); ++r) {
            SCOPED_TRACE(original->Column(c).name + " row " + std::to_string(r));
            ASSERT_EQ(decoded->IsNull(r, c), original->IsNull(r, c));
            FieldType t = original->Column(c).type;
            if (IsWholeNumberType(t)) {
                EXPECT_EQ(decoded->AsInt(r, c), original->AsInt(r, c));
            } else if (t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime) {
                // Time values are written to whole seconds, so the decoded day number may differ
                // by up to half a second.
                EXPECT_NEAR(decoded->AsDouble(r, c), original->AsDouble(r, c), 0.5 / 86400);
            } else if (IsRealType(t)) {
                // Floating, currency and BCD values must come back bit for bit.
                EXPECT_EQ(decoded->AsDouble(r, c), original->AsDouble(r, c));
            } else {
                // Strings and blobs are compared as raw bytes.
                EXPECT_EQ(decoded->StringView(r, c), original->StringView(r, c));
            }
        }
    }
}

// A null table pointer encodes as null, and a table with columns but no rows decodes to an empty
// table. The column here has no size member, which is accepted.
TEST(WireTables, NullTableAndEmptyTable) {
    EXPECT_EQ(EncodeValue(ValueKind::Packet, PacketPtr()), "null");
    EXPECT_EQ(std::get<PacketPtr>(DecodeValue(ValueKind::Packet, "null")), nullptr);
    auto empty = std::get<PacketPtr>(
        DecodeValue(ValueKind::Packet, R"({"table":{"columns":[{"name":"A","type":"integer"}],"rows":[]}})"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ColumnCount(), 1u);
    EXPECT_EQ(empty->RowCount(), 0u);
}

// Cells that are not of their column's own JSON kind still convert as before: a whole number
// written with a fraction of zero, 1 as a Boolean, a day number in a date column.
TEST(WireTables, CellsOfAnotherKindConvert) {
    // The column type name, the cell text as it appears in the JSON, and the value AsDouble must
    // return.
    struct Case {
        const char* type;
        const char* cell;
        double expected;
    };
    // The cells being tested: 3.0 in an integer column, 1 and 0 in a boolean column, and a plain
    // day number in a date column. "2023-03-01" gives 44986, which is 365 days before 2024-02-29
    // at 45351. "12:00:00" is half a day, and 1899-12-31 is day 1, so six in the morning gives
    // 1.25.
    const Case cases[] = {{"integer", "3.0", 3},         {"largeint", "9007199254740993", 9007199254740993.0},
                          {"boolean", "1", 1},           {"boolean", "0", 0},
                          {"float", "12", 12},           {"currency", "-2.5", -2.5},
                          {"date", "45000", 45000},      {"date", "\"2023-03-01\"", 44986},
                          {"time", "\"12:00:00\"", 0.5}, {"datetime", "\"1899-12-31T06:00:00\"", 1.25}};
    for (const Case& c : cases) {
        // Each case becomes a one-column table with the cell under test followed by a null row, so
        // converting the cell must not upset the next row.
        std::string json = std::string(R"({"table":{"columns":[{"name":"A","type":")") + c.type +
                           R"("}],"rows":[[)" + c.cell + "],[null]]}}";
        SCOPED_TRACE(json);
        auto packet = std::get<PacketPtr>(DecodeValue(ValueKind::Reader, json));
        ASSERT_EQ(packet->RowCount(), 2u);
        EXPECT_DOUBLE_EQ(packet->AsDouble(0, 0), c.expected);
        EXPECT_FALSE(packet->IsNull(0, 0));
        EXPECT_TRUE(packet->IsNull(1, 0));
    }
}

// A table text that must be refused.
struct BadTable {
    const char* name;
    const char* json;
};

class BadTables : public ::testing::TestWithParam<BadTable> {};

// Only the exception type is checked here, not its message.
TEST_P(BadTables, AreErrors) {
    EXPECT_THROW(DecodeValue(ValueKind::Reader, GetParam().json), WireFormatError) << GetParam().json;
}

// Text is not turned into a number, but a number is accepted in a date column. A row must have
// exactly as many cells as there are columns. Dates, times and base64 are validated, and any text
// after the JSON value is refused.
INSTANTIATE_TEST_SUITE_P(
    Wire, BadTables,
    ::testing::Values(
        BadTable{"NoTable", R"({"rows":[]})"},
        BadTable{"UnknownColumnType", R"({"table":{"columns":[{"name":"A","type":"money"}],"rows":[]}})"},
        BadTable{"ShortRow",
                 R"({"table":{"columns":[{"name":"A","type":"integer"},{"name":"B","type":"string"}],)"
                 R"("rows":[[1]]}})"},
        BadTable{"LongRow", R"({"table":{"columns":[{"name":"A","type":"integer"}],"rows":[[1,2]]}})"},
        BadTable{"TextInInteger", R"({"table":{"columns":[{"name":"A","type":"integer"}],"rows":[["1"]]}})"},
        BadTable{"BadDate", R"({"table":{"columns":[{"name":"A","type":"date"}],"rows":[["2023-02-29"]]}})"},
        BadTable{"BadBase64", R"({"table":{"columns":[{"name":"A","type":"blob"}],"rows":[["@@@"]]}})"},
        BadTable{"NumberInString", R"({"table":{"columns":[{"name":"A","type":"string"}],"rows":[[1]]}})"},
        BadTable{"FractionInInteger",
                 R"({"table":{"columns":[{"name":"A","type":"integer"}],"rows":[[1.5]]}})"},
        BadTable{"TextInFloat", R"({"table":{"columns":[{"name":"A","type":"float"}],"rows":[["1.5"]]}})"},
        BadTable{"TextInBoolean",
                 R"({"table":{"columns":[{"name":"A","type":"boolean"}],"rows":[["true"]]}})"},
        BadTable{"BadTime", R"({"table":{"columns":[{"name":"A","type":"time"}],"rows":[["24:00:00"]]}})"},
        BadTable{"BooleanInDate", R"({"table":{"columns":[{"name":"A","type":"date"}],"rows":[[true]]}})"},
        BadTable{"RowNotArray", R"({"table":{"columns":[{"name":"A","type":"integer"}],"rows":[1]}})"},
        BadTable{"TrailingText", R"({"table":{"columns":[{"name":"A","type":"integer"}],"rows":[[1]]}} x)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table of a server of another version, or a damaged one, may lack a column the client reads:
// looking it up is an error that names it, and no position reads past the table.
TEST(WireTables, AMissingColumnIsAnErrorNamingIt) {
    // The JSON of a table and the name of a column it lacks: a table with one other column, a
    // table with no columns at all, and a table with rows but not the wanted column.
    const struct {
        const char* json;
        const char* wanted;
    } cases[] = {
        {R"({"table":{"columns":[{"name":"BARKOD","type":"string"}],"rows":[["A-1"]]}})", "SONUC"},
        {R"({"table":{"columns":[],"rows":[]}})", "SIRANO"},
        {R"({"table":{"columns":[{"name":"SONUC","type":"integer"}],"rows":[[1],[0]]}})", "STOKADI"},
    };
    for (const auto& c : cases) {
        PacketPtr packet = std::get<PacketPtr>(DecodeValue(ValueKind::Reader, c.json));
        ASSERT_TRUE(packet) << c.json;
        // A failed lookup returns -1 rather than throwing.
        EXPECT_EQ(packet->ColumnIndex(c.wanted), -1) << c.wanted;
        try {
            // ColumnAt throws MissingColumnError with a Turkish message naming the column.
            ColumnAt(*packet, c.wanted);
            ADD_FAILURE() << "no error for " << c.wanted;
        } catch (const MissingColumnError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Veri paketinde \"") + c.wanted + "\" sütunu yok");
        }
        // The position a failed lookup gives (-1), or one past the last column or row.
        const auto missing = static_cast<size_t>(packet->ColumnIndex(c.wanted));
        EXPECT_THROW(packet->AsString(0, missing), MissingColumnError) << c.wanted;
        EXPECT_THROW(packet->AsDouble(0, packet->ColumnCount()), MissingColumnError) << c.wanted;
        EXPECT_THROW(packet->IsNull(0, missing), MissingColumnError) << c.wanted;
        if (packet->ColumnCount() > 0) {
            // A row position one past the end raises ConvertError rather than MissingColumnError.
            // It is tried only when column 0 exists, so that the column check passes first.
            EXPECT_THROW(packet->AsInt(packet->RowCount(), 0), ConvertError) << c.wanted;
        }
    }
}

// A table answer read both ways: in one pass, as DecodeAnswer reads it, and through the parse
// tree alone. Empty when it was refused.
std::optional<std::vector<Value>> DecodedOrNothing(const std::string& body, bool byTree) {
    // StokAraGetir is used because its first answer value is a table, as the callers below read
    // it.
    const MethodSpec* m = FindMethod("StokAraGetir");
    try {
        // DecodeAnswer uses the one-pass scan for table answers, and DecodeAnswerByTree parses the
        // whole text first.
        return byTree ? DecodeAnswerByTree(*m, body) : DecodeAnswer(*m, body);
    } catch (const WireFormatError&) {
        // A refusal becomes an empty optional so the caller can check that both readers refused
        // the same text. Any other exception type propagates.
        return std::nullopt;
    }
}

// Answers with tables are scanned in one pass, straight into the columns. Each text here gets
// the same values as through the parse tree, or is refused by both: escapes, exponents, long
// numbers and blanks, which the scan reads, and what it leaves to the tree (negative zero,
// surrogates, huge numbers, cells that need converting, keys out of order or repeated, invalid
// UTF-8, control characters, trailing text).
TEST(WireTables, OnePassScanAgreesWithTheParseTree) {
    // One column of each kind the scan converts directly: string, float, largeint, datetime and
    // boolean. The boolean column's size is given as JSON null, which must be accepted.
    const std::string columns = R"({"name":"S","type":"string","size":10},{"name":"F","type":"float"},)"
                                R"({"name":"I","type":"largeint"},{"name":"D","type":"datetime"},)"
                                R"({"name":"B","type":"boolean","size":null})";
    // Wraps rows in a full answer body whose only result value is a table with these columns.
    auto answer = [&](const std::string& rows) {
        return R"({"result":[{"table":{"columns":[)" + columns + R"(],"rows":[)" + rows + "]}}]}";
    };
    // Rows followed by enough text that the scan reads their numbers 16 bytes at a time.
    auto padded = [&](const std::string& rows) {
        // Two trailing all-null rows leave at least 16 bytes after the numbers of the given rows.
        return answer(rows + R"(,[null,null,null,null,null],[null,null,null,null,null])");
    };
    // A text whose one string cell ends less than 16 bytes before the end of the text.
    auto lastCell = [](const std::string& cell) {
        // With one column and one row, only the closing brackets follow the cell, so the scan of
        // this cell ends close to the end of the buffer.
        return R"({"result":[{"table":{"columns":[{"name":"A","type":"string"}],"rows":[[")" + cell +
               R"("]]}}]})";
    };
    // Each text either succeeds in both readers or fails in both. Parts of it stress the fast
    // paths, such as numbers near the 16-byte limit, and other parts fall back to the tree, such
    // as -0, surrogate escapes, numbers beyond int64 or double range, keys out of order or
    // repeated, broken UTF-8 and a leading byte-order mark.
    const std::string cases[] = {
        answer(R"(["a",1.5,1,"2024-02-29T13:05:09",true],[null,null,null,null,null])"),
        answer(R"(["\"q\" \\ \/ \b\f\n\r\t \u00e7\u0130\u20ac\u0000",0.1,-9,45000.25,false])"),
        answer(R"(["",1E5,123456789012345678,0,true],["",-1.5e-7,0,-2,false])"),
        answer(R"(["",12345678901234567,1,null,null],["",0.30000000000000004,1,null,null])"),
        answer(R"(["",2.5e+22,1,null,null],["",9007199254740993.0,1,null,null])"),
        answer(R"(["",-0,1,null,null])"),
        // Numbers of the short form that the scan reads 16 bytes at a time, its limits, and
        // the forms beyond them.
        padded(
            R"(["",1234567.1234567,1,null,null],["",-1234567.123456,1,null,null],)"
            R"(["",12345678.123456,1,null,null],["",1.12345678,1,null,null],["",-0.0,1,null,null],)"
            R"(["",0.5,1,null,null],["",7,1,null,null],["",-12345678,1,null,null],["",0.25 ,1,null,null])"),
        padded(R"(["",12345678.1234567,1,null,null],["",-1234567.1234567,1,null,null],)"
               R"(["",99999999.99999999,1,null,null],["",123456789.5,1,null,null],)"
               R"(["",1.123456789,1,null,null],["",123456789,1,null,null],["",1.5e3,1,null,null],)"
               R"(["",1E3,1,null,null],["",1.5E-3,1,null,null])"),
        padded(R"(["",-0,1,null,null])"),
        padded(R"(["",01.5,1,null,null])"),
        padded(R"(["",-01,1,null,null])"),
        padded(R"(["",1.,1,null,null])"),
        padded(R"(["",-.5,1,null,null])"),
        padded(R"(["",-,1,null,null])"),
        padded(R"(["",1.5.3,1,null,null])"),
        padded(R"(["",+1,1,null,null])"),
        answer(R"(["",-0.0,-0,null,null])"),
        answer(R"(["",123456789012345678901234,1,null,null])"),
        answer(R"(["",1e400,1,null,null])"),
        answer(R"(["",1,9223372036854775807,null,null])"),
        answer(R"(["",1,9223372036854775808,null,null])"),
        answer(R"(["\ud83d\ude00",1,1,null,null])"),
        answer(R"(["\ud800",1,1,null,null])"),
        answer(R"(["\x",1,1,null,null])"),
        answer(" [ \"a\" ,\n1 ,\t2 ,\r\nnull , true ] "),
        answer(R"(["a",1,2.0,null,1])"),
        answer(R"(["a",1,2,"2024-02-30T00:00:00",true])"),
        answer(R"([1,1,2,null,true])"),
        answer(R"(["a",1,2,null])"),
        answer(R"(["a",1,2,null,true,3])"),
        answer(R"(["a",01,2,null,true])"),
        answer(R"(["a",1.,2,null,true])"),
        answer(R"(["a",1,2,null,tru])"),
        answer(R"(["a",1,2,null,nulll])"),
        answer("[\"\xFF\",1,1,null,null]"),
        // UTF-8 in every form the scan checks: letters of two bytes, also across its 16-byte
        // steps, longer ones, and each kind of broken character, inside a string and after it.
        answer(R"(["aşşşşşşşşşşı",1,1,null,null])"),
        answer(R"(["€ 😀 çğ",1,1,null,null])"),
        answer(R"(["aaaaaaaaaaaaaaaş \nü",1,1,null,null])"),
        answer("[\"aaaaaaaaaaaaaaa\xC5\",1,1,null,null]"),
        answer("[\"a\xC5\",1,1,null,null]"),
        answer("[\"a\xC5\\n\",1,1,null,null]"),
        answer("[\"a\x9F"
               "b\",1,1,null,null]"),
        answer("[\"\xC0\xAF\",1,1,null,null]"),
        answer("[\"\xE2\x82\",1,1,null,null]"),
        answer("[\"\xED\xA0\x80\",1,1,null,null]"),
        answer("[\"\xF4\x90\x80\x80\",1,1,null,null]"),
        answer("[\"a\",\xC2\xA0"
               "1,1,null,null]"),
        R"({"result":[{"table":{"columns":[{"name":"Ş","type":"string"}],"rows":[["ç"]]}}]})",
        lastCell("\xC5"),
        lastCell("aaaaaaaaaaaaaaa\xC5"),
        lastCell("aaaaaaaaaaaaaaaş"),
        answer("[\"a\x01\",1,1,null,null]"),
        answer(R"(["a",1,1,null,null])") + " x",
        "\xEF\xBB\xBF" + answer(R"(["a",1,1,null,null])"),
        R"({"result":[{"table":{"rows":[],"columns":[{"name":"A","type":"integer"}]}}]})",
        R"({"result":[{"table":{"columns":[{"type":"integer","name":"A"}],"rows":[[7]]}}]})",
        R"({"result":[{"table":{"columns":[{"name":"A","type":"integer","name":"B"}],"rows":[[7]]}}]})",
        R"({"result":[null],"result":[{"table":{"columns":[],"rows":[]}}]})",
        R"({"result":[null]})",
        "{\"result\":[{\"table\":{\"columns\":[],\"rows\n\":[]}}]}",
        "{\"result\t\":[null]}",
        R"( { "result" : [ { "table" : { "columns" : [ ] , "rows" : [ [ ] ] } } ] } )",
    };
    // Reading the same body twice through different paths. Any difference in acceptance, metadata
    // or cell text is a disagreement.
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        auto scanned = DecodedOrNothing(body, false);
        auto byTree = DecodedOrNothing(body, true);
        ASSERT_EQ(scanned.has_value(), byTree.has_value());
        if (!scanned) {
            continue;
        }
        PacketPtr a = std::get<PacketPtr>(scanned->at(0));
        PacketPtr b = std::get<PacketPtr>(byTree->at(0));
        // The answer may carry a null table, and both readers must agree on that.
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a == nullptr) {
            continue;
        }
        ASSERT_EQ(a->ColumnCount(), b->ColumnCount());
        ASSERT_EQ(a->RowCount(), b->RowCount());
        for (size_t c = 0; c < a->ColumnCount(); ++c) {
            EXPECT_EQ(a->Column(c).name, b->Column(c).name);
            EXPECT_EQ(a->Column(c).type, b->Column(c).type);
            EXPECT_EQ(a->Column(c).size, b->Column(c).size);
            for (size_t r = 0; r < a->RowCount(); ++r) {
                EXPECT_EQ(a->IsNull(r, c), b->IsNull(r, c)) << "row " << r << ", column " << c;
                // Cells are compared through AsString, so every column type is checked by one
                // conversion and a numeric difference shows up as different text.
                EXPECT_EQ(a->AsString(r, c), b->AsString(r, c)) << "row " << r << ", column " << c;
            }
        }
    }
}

// The scan fills large tables a block of rows at a time, a table of over 4 MiB of cells by
// stores past the cache: every row and cell arrives, also those of a last, partial block.
TEST(WireTables, LargeTableRoundTrip) {
    // 5000 rows fit in a single block. 300001 rows fill several blocks, end with a partial one and
    // pass the 4 MiB size where the scan changes how it stores cells.
    for (int rows : {5000, 300001}) {
        SCOPED_TRACE(rows);
        std::vector<ColumnDef> columns = {{"N", FieldType::Integer, 0}, {"T", FieldType::String, 0}};
        auto original = std::make_shared<DataPacket>(columns);
        for (int r = 0; r < rows; ++r) {
            size_t row = original->AppendRow();
            // Values run from -100 upward and become positive at r = 15, since 15 × 7 - 100 = 5.
            original->SetInt(row, 0, r * 7 - 100);
            // Every third row leaves the string null. The other rows get a string of length r %
            // 40, which is empty but not null for rows such as r = 40, because 40 % 3 = 1.
            if (r % 3 != 0) {
                original->SetString(
                    row, 1, std::string(static_cast<size_t>(r % 40), static_cast<char>('a' + r % 26)));
            }
        }
        // The table is encoded as a StokAraGetir answer and read back through DecodeAnswer, which
        // takes the one-pass scan.
        auto values =
            DecodeAnswer(*FindMethod("StokAraGetir"), EncodeAnswer(*FindMethod("StokAraGetir"), {original}));
        PacketPtr decoded = std::get<PacketPtr>(values.at(0));
        ASSERT_EQ(decoded->RowCount(), original->RowCount());
        for (size_t r = 0; r < original->RowCount(); ++r) {
            // ASSERT stops at the first wrong row, so a shifted block gives one failure instead of
            // hundreds of thousands.
            ASSERT_EQ(decoded->AsInt(r, 0), original->AsInt(r, 0));
            ASSERT_EQ(decoded->IsNull(r, 1), original->IsNull(r, 1));
            ASSERT_EQ(decoded->StringView(r, 1), original->StringView(r, 1));
        }
    }
}

// The date texts of the wire: only their exact form, with every character checked, and only
// days and times that exist; both answer readers go through these.
TEST(WireDates, ReadOnlyTheirExactForm) {
    // The text, the parse function to use, whether the text must be accepted, and the day number
    // expected when it is.
    struct Case {
        const char* text;
        // Each of ParseWireDate, ParseWireTime and ParseWireDateTime fits this signature: it
        // returns whether the text was accepted and writes the day number through the reference.
        bool (*parse)(std::string_view, double&);
        bool valid;
        double dayNumber;
    };
    // Noon is half a day, and 23:59:59 is 86399 of the 86400 seconds in a day.
    const double noon = 0.5, lastSecond = 86399 / 86400.0;
    // Day 0 is 1899-12-30 and earlier days are negative. 2000 is a leap year and 1900 is not. The
    // invalid cases put a wrong character at each position in turn, including ':' and '/', which
    // sit next to the digit range. Single-digit fields, trailing spaces and a lowercase 't' in a
    // date-time are refused.
    const Case cases[] = {
        {"2024-02-29", ParseWireDate, true, 45351},
        {"2000-02-29", ParseWireDate, true, 36585},
        {"0001-01-01", ParseWireDate, true, -693593},
        {"9999-12-31", ParseWireDate, true, 2958465},
        {"1899-12-30", ParseWireDate, true, 0},
        {"2023-02-29", ParseWireDate, false, 0},
        {"1900-02-29", ParseWireDate, false, 0},
        {"0000-01-01", ParseWireDate, false, 0},
        {"2023-00-01", ParseWireDate, false, 0},
        {"2023-13-01", ParseWireDate, false, 0},
        {"2023-04-31", ParseWireDate, false, 0},
        {"2023-01-00", ParseWireDate, false, 0},
        {"2023-01-32", ParseWireDate, false, 0},
        {"2023-07-0:", ParseWireDate, false, 0},
        {"2023-07-/1", ParseWireDate, false, 0},
        {"202a-07-01", ParseWireDate, false, 0},
        {"p023-07-01", ParseWireDate, false, 0},
        {"2 23-07-01", ParseWireDate, false, 0},
        {"20 3-07-01", ParseWireDate, false, 0},
        {"2023-?7-01", ParseWireDate, false, 0},
        {"2023- 7-01", ParseWireDate, false, 0},
        {"2023.07-01", ParseWireDate, false, 0},
        {"2023-07.01", ParseWireDate, false, 0},
        {"2023-0!-01", ParseWireDate, false, 0},
        {"2023/07/01", ParseWireDate, false, 0},
        {"2023-07-01 ", ParseWireDate, false, 0},
        {"2023-7-01", ParseWireDate, false, 0},
        {"12:00:00", ParseWireTime, true, noon},
        {"23:59:59", ParseWireTime, true, lastSecond},
        {"00:00:00", ParseWireTime, true, 0},
        {"24:00:00", ParseWireTime, false, 0},
        {"00:60:00", ParseWireTime, false, 0},
        {"00:00:60", ParseWireTime, false, 0},
        {"12-00-00", ParseWireTime, false, 0},
        {"12:0;:00", ParseWireTime, false, 0},
        {" 2:00:00", ParseWireTime, false, 0},
        {"1 :00:00", ParseWireTime, false, 0},
        {"12: 0:00", ParseWireTime, false, 0},
        {"12:00: 5", ParseWireTime, false, 0},
        {"12.00:00", ParseWireTime, false, 0},
        {"12:00.00", ParseWireTime, false, 0},
        {"1:00:000", ParseWireTime, false, 0},
        {"2024-02-29T12:00:00", ParseWireDateTime, true, 45351 + noon},
        {"1899-12-30T23:59:59", ParseWireDateTime, true, lastSecond},
        {"2024-02-29t12:00:00", ParseWireDateTime, false, 0},
        {"2024-02-29 12:00:00", ParseWireDateTime, false, 0},
        {"2024-02-30T12:00:00", ParseWireDateTime, false, 0},
        {"2024-02-29T12:00:0=", ParseWireDateTime, false, 0},
        {"2024-02-29T12:00", ParseWireDateTime, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double d = 0;
        // The return value must match in every case, and a mismatch stops this case before the
        // value is read.
        ASSERT_EQ(c.parse(c.text, d), c.valid);
        if (c.valid) {
            // Exact equality, because a valid text must give exactly the day number built from its
            // parts.
            EXPECT_EQ(d, c.dayNumber);
        }
    }
}

TEST(WireStrings, EscapesControlCharactersAndMendsInvalidUtf8) {
    EXPECT_EQ(EncodeValue(ValueKind::String, std::string("a\"b\\c\nd\x01")), R"("a\"b\\c\nd\u0001")");
    // Byte 0xFF is not valid UTF-8, so it is written as U+FFFD, the replacement character, whose
    // UTF-8 bytes are EF BF BD. The valid letters on both sides stay as they are.
    EXPECT_EQ(EncodeValue(ValueKind::String, std::string("ş\xFFx")), "\"ş\xEF\xBF\xBDx\"");
    EXPECT_EQ(std::get<std::string>(DecodeValue(ValueKind::String, R"("\u0130stanbul \"x\"")")),
              "İstanbul \"x\"");
}

TEST(WireStreams, RoundTripOfBytes) {
    // The explicit length of 10 keeps the two trailing zero bytes.
    std::string bytes("\x89PNG\r\n\x1A\n\0\0", 10);
    std::string json = EncodeValue(ValueKind::Stream, StreamBytes{bytes});
    // A stream travels as an object with a single base64 "stream" member.
    EXPECT_EQ(json, R"({"stream":"iVBORw0KGgoAAA=="})");
    EXPECT_EQ(std::get<StreamBytes>(DecodeValue(ValueKind::Stream, json)).bytes, bytes);
}

// The catalogue method to check against, the call body, and a substring of the expected error, or
// an empty text when the body must be accepted.
struct CallCase {
    const char* name;
    const char* method;
    const char* body;
    const char* message; // empty: accepted
};

class CallBodies : public ::testing::TestWithParam<CallCase> {};

// FindMethod looks the method up by name in the catalogue. DecodeCall then checks the parameter
// count and the type of each parameter against it.
TEST_P(CallBodies, AreCheckedAgainstTheCatalogue) {
    const MethodSpec* method = FindMethod(GetParam().method);
    ASSERT_NE(method, nullptr);
    std::string message = GetParam().message;
    if (message.empty()) {
        EXPECT_NO_THROW(DecodeCall(*method, GetParam().body));
        return;
    }
    try {
        DecodeCall(*method, GetParam().body);
        FAIL() << "accepted " << GetParam().body;
    } catch (const WireFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

// Int32 parameters accept a whole number written as 3.0 but refuse text, fractions and values
// outside the 32-bit range. Null is refused for an Int32 but accepted for a login record
// (NilLogin). Messages name the parameter's index, name and type, or its name alone, such as
// tarih1. The login record's fields are checked as in DecodeValue.
INSTANTIATE_TEST_SUITE_P(
    Wire, CallBodies,
    ::testing::Values(
        CallCase{"NoParameters", "KargoVer", R"({"_parameters":[]})", ""},
        CallCase{"Int32", "KargolarVer", R"({"_parameters":[3]})", ""},
        CallCase{"WholeDoubleForInt32", "KargolarVer", R"({"_parameters":[3.0]})", ""},
        CallCase{"StringForInt32", "KargolarVer", R"({"_parameters":["3"]})", "parameter 0 (gn, Int32)"},
        CallCase{"FractionForInt32", "KargolarVer", R"({"_parameters":[2.5]})", "fraction"},
        CallCase{"Int32TooLarge", "KargolarVer", R"({"_parameters":[2147483648]})", "range"},
        CallCase{"Int32TooSmall", "KargolarVer", R"({"_parameters":[-2147483649]})", "range"},
        CallCase{"NullForInt32", "KargolarVer", R"({"_parameters":[null]})", "got null"},
        CallCase{"TooMany", "KargolarVer", R"({"_parameters":[1,2]})", "expected 1 parameters, got 2"},
        CallCase{"TooFew", "SepetSecimGuncelle", R"({"_parameters":[1]})", "expected 2 parameters, got 1"},
        CallCase{"NoParametersMember", "KargoVer", R"({"params":[]})", "no \"_parameters\""},
        CallCase{"ParametersNotArray", "KargoVer", R"({"_parameters":{}})", "no \"_parameters\""},
        CallCase{"NotJson", "KargoVer", "hello", "malformed JSON"},
        CallCase{"NotObject", "KargoVer", "[]", "JSON object"},
        CallCase{"NumberForString", "BuyukGetir", R"({"_parameters":[12]})", "expected a string"},
        CallCase{"StringForDouble", "RaporAlinanSiparisler", R"({"_parameters":[null,"1",2]})", "tarih1"},
        CallCase{"NilLogin", "RaporAlinanSiparisler", R"({"_parameters":[null,1,2.5]})", ""},
        CallCase{"WrongRecord", "StokAraGetir",
                 R"({"_parameters":["fren",{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})",
                 "expected an object of type baglantiu.TSonucBilgisi"},
        CallCase{
            "IntForBoolField", "StokAraGetir",
            R"({"_parameters":["fren",{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FVarmi":0}}]})",
            "FVarmi"},
        CallCase{
            "Login",
            "StokAraGetir",
            R"({"_parameters":["fren",{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":3}}]})",
            "",
        }),
    [](const auto& info) { return std::string(info.param.name); });

// EncodeCall writes the inputs in catalogue order and checks them as the decoder does: too few
// values, or a string where an Int32 belongs, throws WireFormatError.
TEST(WireCalls, EncodeCallWritesInputsInOrder) {
    const MethodSpec* m = FindMethod("SepetSecimGuncelle");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(EncodeCall(*m, {std::int32_t{12}, std::int32_t{1}}), R"({"_parameters":[12,1]})");
    EXPECT_THROW(EncodeCall(*m, {std::int32_t{12}}), WireFormatError);
    EXPECT_THROW(EncodeCall(*m, {std::string("12"), std::int32_t{1}}), WireFormatError);
}

// The result array holds the out parameters first and then the function result: here an int64 and
// then a stream in base64.
TEST(WireAnswers, OutParametersThenResult) {
    const MethodSpec* m = FindMethod("ResimVer5");
    ASSERT_NE(m, nullptr);
    std::string body = EncodeAnswer(*m, {std::int64_t{3}, StreamBytes{"abc"}});
    EXPECT_EQ(body, R"({"result":[3,{"stream":"YWJj"}]})");
    auto values = DecodeAnswer(*m, body);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::get<std::int64_t>(values[0]), 3);
    EXPECT_EQ(std::get<StreamBytes>(values[1]).bytes, "abc");

    // A method without outputs answers with an empty result array.
    const MethodSpec* none = FindMethod("SepetSecimGuncelle");
    EXPECT_EQ(EncodeAnswer(*none, {}), R"({"result":[]})");
    EXPECT_TRUE(DecodeAnswer(*none, R"({"result":[]})").empty());
    // A result array shorter than the method's outputs is refused, and so is an error body where
    // an answer is expected.
    EXPECT_THROW(DecodeAnswer(*m, R"({"result":[3]})"), WireFormatError);
    EXPECT_THROW(DecodeAnswer(*m, R"({"error":"x"})"), WireFormatError);
}

// EncodeError writes a text that DecodeErrorText returns unchanged, quotes included.
// DecodeErrorText gives an empty string for a body that is not JSON or is not an error body.
TEST(WireErrors, ErrorBodyRoundTrip) {
    std::string body = EncodeError("Sipariş \"kaydedilemedi\"");
    EXPECT_EQ(DecodeErrorText(body), "Sipariş \"kaydedilemedi\"");
    EXPECT_EQ(DecodeErrorText("<html>"), "");
    EXPECT_EQ(DecodeErrorText(R"({"result":[]})"), "");
}

} // namespace
