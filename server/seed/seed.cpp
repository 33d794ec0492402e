// The demo business and the large benchmark catalogue, written into an empty database.
#include "server/services/services.h"

#include "common/dates.h"
#include "common/error.h"
#include "common/lineamounts.h"
#include "common/numbers.h"
#include "platform/identity.h"
#include "server/seed/demofiles.h"
#include "server/seed/partgenerator.h"
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/searchtext.h"
#include "server/store/stockload.h"
#include "server/store/store.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The number of parts of the demo catalogue.
constexpr int kDemoParts = 2400;
// A large catalogue keeps pictures for its first parts only.
constexpr int kPicturedParts = 2400;

// Dates relative to the moment of seeding, so the demo always looks current.
class SeedClock {
public:
    // The current time is read once, when the clock is built, so every date of one seeding run is
    // counted from the same instant, however long the run takes.
    SeedClock() : now_(std::time(nullptr)) {}
    // "YYYY-MM-DD" `days` days from today (negative: in the past).
    std::string Day(int days) const { return Format(days, 0, 0, true); }
    // "YYYY-MM-DDTHH:MM:SS" `days` days from today at the given time.
    std::string At(int days, int hour, int minute) const { return Format(days, hour, minute, false); }

private:
    // Format takes the local calendar time of now_, adds the days to the day of the month and sets
    // the time of day, then lets mktime normalise the result. For example, the 3rd with days = -5
    // gives day -2, which mktime turns into the 28th of a 30-day previous month. Setting tm_isdst
    // to -1 lets mktime work out daylight saving for the target day itself, so a shift across a
    // change does not move the hour.
    std::string Format(int days, int hour, int minute, bool dateOnly) const {
        std::tm tm{};
        localtime_r(&now_, &tm);
        tm.tm_mday += days;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = 0;
        tm.tm_isdst = -1;
        std::string text = LocalDateTimeText(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
        // The first ten characters are the "YYYY-MM-DD" part of the "YYYY-MM-DDTHH:MM:SS" text, so
        // Day keeps only the date.
        return dateOnly ? text.substr(0, 10) : text;
    }
    // The seconds since the epoch at construction, which every later Day and At call counts from.
    std::time_t now_;
};

// Each field views a string literal of kAccounts. The area starts the account's phone numbers, and
// the region becomes its special code and the source of its code1 key.
struct AccountSeed {
    std::string_view name, city, district, area, contact, region;
};

// Order matters here. The 1-based position n gives the account code 120.01.nnn, picks the
// representative and the extra discount rules, and is the position kUsers refers to.
// SeedStatementExtras and SeedHistory also index this array by the same position as ids.accounts,
// so the two must stay in step.
const AccountSeed kAccounts[] = {
    {"ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.", "İSTANBUL", "BAĞCILAR", "0212", "AHMET ÖZTÜRK", "MARMARA"},
    {"YILDIZ OTOMOTİV SAN. VE TİC. A.Ş.", "ANKARA", "YENİMAHALLE", "0312", "MEHMET YILDIZ", "İÇ ANADOLU"},
    {"KARDEŞLER OTO SERVİS", "İZMİR", "BORNOVA", "0232", "HASAN KARDEŞ", "EGE"},
    {"AKDENİZ YEDEK PARÇA", "ANTALYA", "KEPEZ", "0242", "MUSTAFA AKDENİZ", "AKDENİZ"},
    {"ÇELİK OTO ELEKTRİK", "BURSA", "OSMANGAZİ", "0224", "ALİ ÇELİK", "MARMARA"},
    {"ANADOLU FREN SİSTEMLERİ", "KONYA", "KARATAY", "0332", "HÜSEYİN ARSLAN", "İÇ ANADOLU"},
    {"ERCİYES OTO", "KAYSERİ", "MELİKGAZİ", "0352", "İBRAHİM KOÇ", "İÇ ANADOLU"},
    {"MARMARA DİZEL", "KOCAELİ", "İZMİT", "0262", "OSMAN KURT", "MARMARA"},
    {"KARADENİZ OTO YEDEK", "SAMSUN", "İLKADIM", "0362", "RAMAZAN ŞAHİN", "KARADENİZ"},
    {"GÜNEY OTOMOTİV", "ADANA", "SEYHAN", "0322", "YUSUF POLAT", "AKDENİZ"},
    {"DOĞAN OTO PARÇA", "GAZİANTEP", "ŞEHİTKAMİL", "0342", "EMRE DOĞAN", "GÜNEYDOĞU"},
    {"BOĞAZİÇİ OTO PARÇA", "İSTANBUL", "BAŞAKŞEHİR", "0212", "BURAK AYDIN", "MARMARA"},
    {"EGE SÜSPANSİYON", "DENİZLİ", "MERKEZEFENDİ", "0258", "SERKAN ÖZDEMİR", "EGE"},
    {"ŞAHİN OTO SANAYİ", "ESKİŞEHİR", "TEPEBAŞI", "0222", "KEMAL ŞAHİN", "İÇ ANADOLU"},
    {"TRAKYA OTO YEDEK PARÇA", "TEKİRDAĞ", "ÇORLU", "0282", "ERKAN YILMAZ", "MARMARA"},
    {"DİCLE OTOMOTİV", "DİYARBAKIR", "BAĞLAR", "0412", "FIRAT ACAR", "GÜNEYDOĞU"},
    {"PALANDÖKEN OTO", "ERZURUM", "YAKUTİYE", "0442", "CEMAL ERDOĞAN", "DOĞU ANADOLU"},
    {"MERSİN LİMAN OTO", "MERSİN", "AKDENİZ", "0324", "VOLKAN ÇETİN", "AKDENİZ"},
    {"SAKARYA OTO MARKET", "SAKARYA", "ADAPAZARI", "0264", "TUNCAY KILIÇ", "MARMARA"},
    {"UZUNGÖL OTO", "TRABZON", "ORTAHİSAR", "0462", "ORHAN KARA", "KARADENİZ"},
    {"MANİSA OTO YEDEK", "MANİSA", "YUNUSEMRE", "0236", "GÖKHAN TAŞ", "EGE"},
    {"HATAY OTO PARÇA", "HATAY", "ANTAKYA", "0326", "SİNAN GÜNEŞ", "AKDENİZ"},
    {"BALIKESİR OTOMOTİV", "BALIKESİR", "KARESİ", "0266", "TAMER ÖZKAN", "MARMARA"},
    {"VAN GÖLÜ OTO", "VAN", "İPEKYOLU", "0432", "NECMETTİN AVCI", "DOĞU ANADOLU"},
};

struct UserSeed {
    std::string_view identity, userName;
    // Stored as the user's customer_type; the demo uses the values 1 to 4.
    int type;
    // An inactive user still gets a user row and a computer, but is not taken as its account's
    // ordering user.
    bool active;
    int account; // 1-based position in kAccounts, 0 for none
    int rep;     // 1-based sales representative, 0 for none
};

// One fixed computer identity per demo user, so tests and tools can act as each customer type.
const UserSeed kUsers[] = {
    {"DEMO-BAYI3", "BAYI3", 3, true, 1, 0},         {"DEMO-BAYI4", "BAYI4", 4, true, 2, 0},
    {"DEMO-TEMSILCI1", "TEMSILCI1", 1, true, 0, 1}, {"DEMO-TEMSILCI2", "TEMSILCI2", 2, true, 0, 2},
    {"DEMO-PASIF", "PASIF", 3, false, 3, 0},
};

// Each user gets its own HashPassword result of this text rather than one shared hash.
constexpr std::string_view kDemoPassword = "1234";

// The ids that later steps need, filled in the order Seed calls the steps. parts and listPrices
// are indexed by catalogue position. accounts, accountRates, accountTerms and accountUsers are
// indexed by position in kAccounts.
struct Ids {
    std::vector<long long> parts;
    std::vector<double> listPrices;
    std::vector<long long> accounts;
    // rate1 to rate4 of the account's general discount rule, copied onto every order, invoice and
    // basket line of that account.
    std::vector<std::array<double, 4>> accountRates;
    // The account's payment_term_days, which puts each invoice's due date that many days after its
    // issue.
    std::vector<int> accountTerms;
    std::vector<long long> reps;
    std::vector<long long> accountUsers; // a user who orders for each account
    std::vector<long long> deliveryTypes;
    std::vector<std::pair<long long, long long>> cargo; // (type, company) pairs that go together
};

// Appends a RETURNING id clause and reads back the single value, so the statement must be one
// INSERT with no RETURNING of its own.
std::int64_t InsertReturningId(soci::session& sql, const std::string& statement, Params params) {
    return QueryInt(sql, statement + " RETURNING id", std::move(params));
}

// std::to_chars with no format gives the shortest text that reads back as the same double, and it
// is independent of the locale, so the decimal point is always '.'. For example, 12.5 becomes
// "12.5" and 20.0 becomes "20". The 64-byte buffer is enough for any double in this form.
std::string SeedNumber(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// A generated part as a row of the bulk stock loader, the road every catalogue load takes.
StockLoadRow LoadRowOf(const GeneratedPart& part, int line) {
    // Each catalogue field goes into the row as text, in the same form a loaded file would give.
    const StockItemRecord& item = part.item;
    StockLoadRow row;
    // The line is the part's position plus one, so loader problems count lines from 1 as in a
    // file.
    row.line = line;
    row[StockField::Code] = item.code;
    row[StockField::BarcodeNo] = std::to_string(item.barcodeNo);
    row[StockField::Name] = item.name;
    row[StockField::OtherName] = item.otherName;
    row[StockField::Brand] = item.brand;
    row[StockField::Model] = item.model;
    row[StockField::FinishCode] = item.finishCode;
    row[StockField::ProducerCode] = item.producerCode;
    row[StockField::Oem1] = item.oem1;
    row[StockField::Oem2] = item.oem2;
    row[StockField::Oem3] = item.oem3;
    row[StockField::Oem4] = item.oem4;
    row[StockField::OemNo] = item.oemNo;
    row[StockField::Unit] = item.unit;
    row[StockField::MainGroup] = item.mainGroup;
    row[StockField::SpecialCode] = item.specialCode;
    row[StockField::DpCode] = item.dpCode;
    row[StockField::PCode] = item.pCode;
    row[StockField::TaxRate] = SeedNumber(item.taxRate);
    row[StockField::ListPrice] = SeedNumber(item.listPrice);
    row[StockField::IsNew] = item.isNew ? "1" : "0";
    row[StockField::Quantity1] = SeedNumber(part.quantity1);
    row[StockField::Status1] = std::to_string(part.status1);
    row[StockField::Quantity2] = SeedNumber(part.quantity2);
    row[StockField::Status2] = std::to_string(part.status2);
    // The campaign price is set only for a campaign item; otherwise the field stays unset instead
    // of holding "0".
    if (part.campaignPrice > 0) {
        row[StockField::CampaignPrice] = SeedNumber(part.campaignPrice);
    }
    return row;
}

// The generated catalogue goes in through the same bulk road as the ERP's files (staging,
// set statements, the search index built once), then the incoming supplier orders and the
// pictures of the first parts.
void SeedCatalogue(Store& store, soci::session& sql, int count, Ids& ids) {
    // Maps each part code to its catalogue position, so rows read back from stock_items in any
    // order find their slot. emplace keeps the first position for a code.
    std::unordered_map<std::string, size_t> index;
    index.reserve(static_cast<size_t>(count));
    // The incoming quantities are kept so the second pass regenerates only the parts that need it.
    std::vector<double> incoming(static_cast<size_t>(count));
    {
        // The loader lives only inside this block, which holds the whole bulk load.
        StockLoader loader(store, sql, StockLoader::Mode::Full);
        for (int i = 0; i < count; ++i) {
            GeneratedPart part = GeneratePart(i);
            index.emplace(part.item.code, static_cast<size_t>(i));
            incoming[static_cast<size_t>(i)] = part.incoming;
            loader.Add(LoadRowOf(part, i + 1));
        }
        // Any problem the loader reports aborts the seed by throwing. Because Seed runs everything
        // in one transaction, nothing of the load is kept.
        if (!loader.Apply(false).problems.empty()) {
            throw Error("the generated catalogue has a bad part");
        }
    }
    // Both vectors are sized to the catalogue and filled from the database, since the ids exist
    // only after the bulk load.
    ids.parts.assign(static_cast<size_t>(count), 0);
    ids.listPrices.assign(static_cast<size_t>(count), 0);
    auto loaded =
        QueryPacket(sql, "SELECT code, id, list_price FROM stock_items", Params(),
                    {{"code", FieldType::String}, {"id", FieldType::LargeInt}, {"price", FieldType::Float}});
    for (size_t r = 0; r < loaded->RowCount(); ++r) {
        // at throws for a code that is not in this run's catalogue. Seeding only starts on an
        // empty stock_items table (IsEmpty), so every row read here comes from this run.
        size_t i = index.at(loaded->AsString(r, 0));
        ids.parts[i] = loaded->AsInt(r, 1);
        ids.listPrices[i] = loaded->AsDouble(r, 2);
    }
    // Incoming stock goes in a few hundred rows per statement: each statement also works out
    // those parts' stock figures (PostgreSQL), which per row would cost more than the row.
    constexpr int kRowsPerInsert = 300;
    std::string values;
    Params incomingRows;
    int pending = 0;
    // Sends the rows gathered so far as one multi-row INSERT. It always resets the text, the
    // parameters and the counter, even when there was nothing to send.
    auto flush = [&] {
        if (pending > 0) {
            Execute(
                sql,
                "INSERT INTO incoming_stock (stock_id, quantity, supplier, ordered_on, expected_on) VALUES " +
                    values,
                std::move(incomingRows));
        }
        values.clear();
        incomingRows = Params();
        pending = 0;
    };
    for (int i = 0; i < count; ++i) {
        long long id = ids.parts[static_cast<size_t>(i)];
        // A part is regenerated only when it has incoming stock or gets a picture, which is given
        // to even positions below kPicturedParts. For example, a 2400-part catalogue gets pictures
        // for positions 0, 2, …, 2398, which is 1200 pictures.
        if (incoming[static_cast<size_t>(i)] > 0 || (i < kPicturedParts && i % 2 == 0)) {
            GeneratedPart part = GeneratePart(i);
            if (part.incoming > 0) {
                // n is the row's place within the current statement and restarts at 0 after each
                // flush, so the parameter names run from s0/q0/sup0 up to s299/q299/sup299 and
                // never clash.
                const std::string n = std::to_string(pending);
                // ordered_on and expected_on are written as empty strings for every incoming row.
                values += (pending == 0 ? "" : ", ") + std::string("(:s") + n + ", :q" + n + ", :sup" + n +
                          ", '', '')";
                incomingRows.Add("s" + n, id)
                    .Add("q" + n, part.incoming)
                    .Add("sup" + n, part.item.specialCode);
                if (++pending == kRowsPerInsert) {
                    flush();
                }
            }
            if (i < kPicturedParts && i % 2 == 0) {
                // Pictures go in one at a time as blob parameters through ExecRaw, outside the
                // batched incoming rows.
                store.ExecRaw(
                    sql, "INSERT INTO pictures (stock_id, content_type, bytes) VALUES (?, 'image/jpeg', ?)",
                    {RawParam{static_cast<std::int64_t>(id)}, RawParam{BlobParam{PartPicture(part, i)}}});
            }
        }
    }
    // Sends the last, partly filled batch. For example, 650 incoming rows go as two 300-row
    // statements inside the loop and the remaining 50 here.
    flush();
}

// Writes the two representatives, then every account with its discounts and representative link,
// then the users with their computers, and last this machine's computer entry. Each step needs the
// ids of the one before.
void SeedPeople(soci::session& sql, const SeedClock& clock, Ids& ids) {
    // Every person, user and computer is dated 400 days ago at 09:00.
    const std::string created = clock.At(-400, 9, 0);
    ids.reps.push_back(InsertReturningId(
        sql,
        "INSERT INTO sales_reps (name, phone, mail) VALUES ('MURAT KAYA', '0532 411 22 33', "
        "'murat.kaya@zubragroup.com.tr')",
        Params()));
    ids.reps.push_back(InsertReturningId(
        sql,
        "INSERT INTO sales_reps (name, phone, mail) VALUES ('SELİN AKTAŞ', '0533 522 33 44', "
        "'selin.aktas@zubragroup.com.tr')",
        Params()));

    // A fixed seed gives the same people on every run. Each rng call below shifts all later
    // values, so the number and order of the calls is part of the data.
    SeedRandom rng(20240601);
    int n = 0;
    for (const AccountSeed& a : kAccounts) {
        ++n;
        char code[16];
        // For example, n = 7 gives the code "120.01.007".
        std::snprintf(code, sizeof code, "120.01.%03d", n);
        // Representatives alternate: odd n gets the first one and even n the second.
        long long rep = ids.reps[static_cast<size_t>((n - 1) % 2)];
        static const int kTerms[] = {30, 45, 60, 90};
        // One of the four terms, from 30 to 90 days.
        int term = kTerms[rng.Int(0, 3)];
        // 5, 10, 15 or 20 percent.
        double discount = 5.0 * rng.Int(1, 4);
        std::string phone = std::string(a.area) + " " + std::to_string(rng.Int(200, 699)) + " " +
                            std::to_string(rng.Int(10, 99)) + " " + std::to_string(rng.Int(10, 99));
        std::string gsm = "05" + std::to_string(rng.Int(30, 55)) + " " + std::to_string(rng.Int(200, 999)) +
                          " " + std::to_string(rng.Int(10, 99)) + " " + std::to_string(rng.Int(10, 99));
        // Four digits followed by six, a ten-digit number.
        std::string taxNo = std::to_string(rng.Int(1000, 9999)) + std::to_string(rng.Int(100000, 999999));
        // substr(7) keeps the part after "120.01.", so n = 7 gives a mail address beginning
        // "info@007".
        std::string mail = "info@" + std::string(code).substr(7) + ".bayi.example.com.tr";
        static const char* const kSubGroups[] = {"A GRUBU", "B GRUBU", "C GRUBU"};
        long long id = InsertReturningId(
            sql,
            "INSERT INTO accounts (code, name, contact, address1, address2, district, city, country, phone1, "
            "phone2, fax1, fax2, gsm, email, tax_office, tax_no, special_code, main_group, sub_group, code1, "
            "discount_rate, payment_term_days, sales_rep_id, active, created_at) VALUES (:code, :name, "
            ":contact, "
            ":a1, :a2, :district, :city, 'TÜRKİYE', :p1, '', :f1, '', :gsm, :mail, :tvd, :tno, :special, "
            "'BAYİ', "
            ":sub, :k1, :disc, :term, :rep, 1, :created)",
            Params()
                .Add("code", code)
                .Add("name", std::string(a.name))
                .Add("contact", std::string(a.contact))
                .Add("a1", std::string(a.district) + " SANAYİ SİTESİ " + std::to_string(rng.Int(1, 40)) +
                               ". BLOK NO:" + std::to_string(rng.Int(1, 120)))
                .Add("a2", "OTO SANAYİ ÇARŞISI")
                .Add("district", std::string(a.district))
                .Add("city", std::string(a.city))
                .Add("p1", phone)
                .Add("f1", phone.substr(0, phone.size() - 2) + std::to_string(rng.Int(10, 99)))
                .Add("gsm", gsm)
                .Add("mail", mail)
                .Add("tvd", std::string(a.district) + " V.D.")
                .Add("tno", taxNo)
                .Add("special", std::string(a.region))
                .Add("sub", kSubGroups[rng.Int(0, 2)])
                .Add("k1", CompactKey(a.region).substr(0, 3))
                .Add("disc", discount)
                .Add("term", term)
                .Add("rep", rep)
                .Add("created", created));
        // accounts and accountTerms grow in the same order as kAccounts, which keeps the position
        // index shared with kAccounts valid.
        ids.accounts.push_back(id);
        ids.accountTerms.push_back(term);
        // Each account is linked to its own representative.
        Execute(sql, "INSERT INTO rep_accounts (rep_id, account_id) VALUES (:r, :a)",
                Params().Add("r", rep).Add("a", id));

        // The account's discounts: a general rule, and for some accounts better rates on one
        // vehicle make or one product group.
        std::array<double, 4> rates{discount, static_cast<double>(rng.Int(0, 2) * 5), 0, 0};
        ids.accountRates.push_back(rates);
        Execute(sql,
                "INSERT INTO account_discounts (account_id, brand, main_group, rate1, rate2, rate3, rate4) "
                "VALUES (:a, '', '', :r1, :r2, 0, 0)",
                Params().Add("a", id).Add("r1", rates[0]).Add("r2", rates[1]));
        // Every third account (n = 3, 6, 9, …) gets a brand rule whose first rate is 2 points
        // above its discount.
        if (n % 3 == 0) {
            Execute(
                sql,
                "INSERT INTO account_discounts (account_id, brand, main_group, rate1, rate2, rate3, rate4) "
                "VALUES (:a, 'VOLKSWAGEN', '', :r1, 5, 2, 0)",
                Params().Add("a", id).Add("r1", discount + 2));
        }
        // Accounts n = 1, 5, 9, … get a main-group rule whose first rate is 5 points above their
        // discount.
        if (n % 4 == 1) {
            Execute(
                sql,
                "INSERT INTO account_discounts (account_id, brand, main_group, rate1, rate2, rate3, rate4) "
                "VALUES (:a, '', 'FİLTRE', :r1, 5, 0, 0)",
                Params().Add("a", id).Add("r1", discount + 5));
        }
    }
    // The second representative also serves the first demo dealer, so both may act for it.
    Execute(sql, "INSERT INTO rep_accounts (rep_id, account_id) VALUES (:r, :a) ON CONFLICT DO NOTHING",
            Params().Add("r", ids.reps[1]).Add("a", ids.accounts[0]));

    // Zero marks an account that has no ordering user yet.
    ids.accountUsers.assign(ids.accounts.size(), 0);
    // Every demo user has the published demo password, each under a hash of his own salt, as a
    // real user's: a shared hash would tell whoever reads the table that the users share a password.
    auto addUser = [&](std::string_view identity, std::string_view userName, int type, bool active,
                       long long account, long long rep) {
        std::string mail = std::string(userName) + "@kullanici.example.com.tr";
        // Lower-cases the mail byte by byte, so the user "BAYI3" gets a mail starting "bayi3@".
        std::transform(mail.begin(), mail.end(), mail.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        Params p;
        p.Add("name", std::string(userName))
            .Add("pw", HashPassword(kDemoPassword))
            .Add("mail", mail)
            .Add("type", type)
            .Add("active", active ? 1 : 0)
            .Add("created", created);
        // A NULL literal goes into the statement instead of a bound zero, and the parameter is
        // added only when it is used.
        std::string accountSql = account > 0 ? ":account" : "NULL";
        std::string repSql = rep > 0 ? ":rep" : "NULL";
        if (account > 0) {
            p.Add("account", account);
        }
        if (rep > 0) {
            p.Add("rep", rep);
        }
        long long user =
            InsertReturningId(sql,
                              "INSERT INTO users (user_name, password_hash, mail, customer_type, active, "
                              "account_id, sales_rep_id, created_at) VALUES (:name, :pw, :mail, :type, "
                              ":active, " +
                                  accountSql + ", " + repSql + ", :created)",
                              std::move(p));
        Execute(sql,
                "INSERT INTO computers (identity, user_id, computer_name, registered_at) VALUES (:id, :u, "
                ":c, :t)",
                Params()
                    .Add("id", std::string(identity))
                    .Add("u", user)
                    .Add("c", std::string(identity))
                    .Add("t", created));
        return user;
    };
    for (const UserSeed& u : kUsers) {
        // Turns the 1-based positions of kUsers into database ids; 0 stays 0 and so becomes NULL.
        long long account = u.account > 0 ? ids.accounts[static_cast<size_t>(u.account - 1)] : 0;
        long long rep = u.rep > 0 ? ids.reps[static_cast<size_t>(u.rep - 1)] : 0;
        long long user = addUser(u.identity, u.userName, u.type, u.active, account, rep);
        // Only an active user becomes its account's ordering user. The third account, whose demo
        // user is inactive, therefore also gets a BAYI03 user in the loop below.
        if (u.account > 0 && u.active) {
            ids.accountUsers[static_cast<size_t>(u.account - 1)] = user;
        }
    }
    // Every other dealer has a user of its own (identity DEMO-CARI-nn, user BAYInn).
    for (size_t i = 0; i < ids.accounts.size(); ++i) {
        if (ids.accountUsers[i] != 0) {
            continue;
        }
        char identity[48], name[32];
        // Position i = 2 gives the identity DEMO-CARI-03 and the user BAYI03.
        std::snprintf(identity, sizeof identity, "DEMO-CARI-%02zu", i + 1);
        std::snprintf(name, sizeof name, "BAYI%02zu", i + 1);
        // Positions 4, 9, 14, 19 get customer type 4; every other position gets type 3.
        ids.accountUsers[i] = addUser(identity, name, i % 5 == 4 ? 4 : 3, true, ids.accounts[i], 0);
    }
    // This computer logs in as the first demo dealer, so that the client started on the same
    // machine finds its user.
    std::string local;
    // If BilgisayarIdAl throws anything, the machine is treated as having no identity and seeding
    // goes on without the local computer.
    try {
        local = BilgisayarIdAl();
    } catch (...) {
        local.clear();
    }
    // The local computer is added only if its identity is not registered already, so the same
    // identity never gets a second row.
    if (!local.empty() && QueryInt(sql, "SELECT COUNT(*) FROM computers WHERE identity = :id",
                                   Params().Add("id", local)) == 0) {
        Execute(sql,
                "INSERT INTO computers (identity, user_id, computer_name, registered_at) VALUES (:id, :u, "
                ":c, :t)",
                Params().Add("id", local).Add("u", ids.accountUsers[0]).Add("c", "LOCAL").Add("t", created));
    }
}

// Writes the two delivery types, three cargo types and their companies, and keeps the ids the
// order history draws from.
void SeedOrderChoices(soci::session& sql, Ids& ids) {
    ids.deliveryTypes.push_back(InsertReturningId(
        sql, "INSERT INTO delivery_types (name, sort_order) VALUES ('Depodan Teslim', 1)", Params()));
    ids.deliveryTypes.push_back(InsertReturningId(
        sql, "INSERT INTO delivery_types (name, sort_order) VALUES ('Adrese Teslim', 2)", Params()));
    long long contracted = InsertReturningId(
        sql, "INSERT INTO cargo_types (name, sort_order) VALUES ('Anlaşmalı Kargo', 1)", Params());
    long long freight =
        InsertReturningId(sql, "INSERT INTO cargo_types (name, sort_order) VALUES ('Ambar', 2)", Params());
    long long own = InsertReturningId(
        sql, "INSERT INTO cargo_types (name, sort_order) VALUES ('Kendi Aracımızla', 3)", Params());
    struct Company {
        long long type;
        const char* name;
        const char* notice;
    };
    const Company companies[] = {
        {contracted, "Yurtiçi Kargo", "Saat 16:00'ya kadar verilen siparişler aynı gün kargoya verilir."},
        {contracted, "Aras Kargo", "Desi başına ek ücret alıcıya aittir."},
        {contracted, "MNG Kargo", ""},
        {freight, "Öz Anadolu Ambarı",
         "Ambar teslimatları ertesi iş günü yola çıkar; ücret alıcı ödemelidir."},
    };
    // The sort order counts across all companies, 1 to 5, in insertion order.
    int sort = 0;
    for (const Company& c : companies) {
        long long id = InsertReturningId(
            sql,
            "INSERT INTO cargo_companies (cargo_type_id, name, notice, sort_order) VALUES (:t, :n, :u, :s)",
            Params().Add("t", c.type).Add("n", c.name).Add("u", c.notice).Add("s", ++sort));
        // Only these four companies go into ids.cargo as pairs of type and company, so a history
        // order always names a company of its own cargo type.
        ids.cargo.emplace_back(c.type, id);
    }
    // Every cargo type has a company, or the order confirmation could never take it. (The
    // history's orders keep the companies they were drawn from.)
    InsertReturningId(
        sql, "INSERT INTO cargo_companies (cargo_type_id, name, notice, sort_order) VALUES (:t, :n, :u, :s)",
        Params()
            .Add("t", own)
            .Add("n", "Zubra Dağıtım Aracı")
            .Add("u", "Kayseri içi teslimat; sipariş ertesi iş günü adrese getirilir.")
            .Add("s", ++sort));
}

// An order line kept for invoicing. The quantity is replaced by the delivered amount before it is
// invoiced, and the price is the part's list price.
struct LineSeed {
    long long stock;
    double quantity, price;
    std::array<double, 4> rates;
};

// The part the first demo dealer orders in every order (its position in the demo catalogue).
constexpr int kFavouritePart = 42;

// One order of the demo history: its age in days, its status and, when something of it was
// delivered, the age of its invoice.
struct OrderSeed {
    // The order's age in days before the seeding moment; 0 means today.
    int age;
    // The order status code. The shown code treats 5 as partly delivered, 7 as fully delivered and
    // 8 as cancelled.
    int status;
    // The invoice's age in days, used only when some part of the order was delivered.
    int issuedAge;
};

// The orders of the account at position `a`. The first demo dealer has one order in every
// state: shipped in full, prepared in part (one of them invoiced today), cancelled, prepared,
// seen, confirmed and taken today. The others have three to seven orders of the last four
// months; every third also one taken today and every fourth one shipped today, so that the
// representatives' reports of today show rows.
std::vector<OrderSeed> OrderPlan(size_t a, SeedRandom& rng) {
    // The first account takes the fixed plan and draws nothing from rng.
    if (a == 0) {
        return {{95, 7, 93}, {64, 5, 62}, {38, 7, 36}, {24, 8, 0}, {12, 6, 0},
                {6, 5, 0},   {3, 4, 0},   {1, 3, 0},   {0, 2, 0}};
    }
    std::vector<OrderSeed> plan;
    int orders = rng.Int(3, 7);
    for (int o = 0; o < orders; ++o) {
        // Ages run from 1 to 120 days.
        int age = rng.Int(1, 120);
        // Older than 30 days: 5 with a 30% chance, otherwise 7. From 11 to 30 days: 5 with a 40%
        // chance, otherwise 6. Ten days or fewer: one of 2, 3, 4 or 6.
        int status = age > 30   ? (rng.Chance(0.3) ? 5 : 7)
                     : age > 10 ? (rng.Chance(0.4) ? 5 : 6)
                                : (std::array<int, 4>{2, 3, 4, 6})[static_cast<size_t>(rng.Int(0, 3))];
        // The invoice is one to three days younger than the order and never in the future. For
        // example, age 2 with a draw of 3 gives issuedAge 0, which is today.
        plan.push_back({age, status, std::max(0, age - rng.Int(1, 3))});
    }
    // Positions 1, 4, 7, … also get an order of today with status 2.
    if (a % 3 == 1) {
        plan.push_back({0, 2, 0});
    }
    // Positions 2, 6, 10, … also get a two-day-old order with status 7, invoiced today because its
    // issuedAge is 0.
    if (a % 4 == 2) {
        plan.push_back({2, 7, 0});
    }
    return plan;
}

// A movement that the statement extras add to an account's statement.
struct ExtraMovement {
    // The same fields as SeedHistory's movements. debit and credit hold the amount on one side
    // only, and invoice and collection are 0 when no document is linked.
    std::string date, due, kind, document, description;
    double debit, credit;
    long long invoice, collection;
};

// Statement documents beside the order history, so that several accounts show every kind of
// movement: a payment to the account ("Tediye") for the first three accounts, a sales return
// invoice with its line for every fourth account, and a collection paid by card with its
// receipt for every third account starting with the second. Drawn from a random sequence of
// their own and numbered in series of their own, so the rest of the demo stays as it was.
std::vector<ExtraMovement> SeedStatementExtras(soci::session& sql, const SeedClock& clock, const Ids& ids,
                                               size_t a, int& extraNo) {
    // Each account draws from its own seed; for example, the account at position 4 uses seed 9104.
    SeedRandom rng(9100 + a);
    const long long account = ids.accounts[a];
    std::vector<ExtraMovement> out;
    // One buffer serves all three documents. Each movement copies the number into its own string
    // before the next snprintf overwrites it.
    char documentNo[24];
    if (a < 3) {
        // extraNo runs across all accounts through the reference. The first payment's number is
        // "TDY9000001", with a 9 after the prefix and six digits.
        std::snprintf(documentNo, sizeof documentNo, "TDY9%06d", ++extraNo);
        // From 150 to 1200 in steps of 150.
        double amount = 150.0 * rng.Int(1, 8);
        std::string day = clock.Day(-rng.Int(3, 40));
        long long collection = InsertReturningId(
            sql,
            "INSERT INTO collections (account_id, kind, document_no, collected_at, due_on, amount, "
            "instrument, "
            "description, reference) VALUES (:a, 'Tediye', :no, :at, :at2, :amt, 'Havale/EFT', "
            "'Fazla ödeme iadesi', :ref)",
            Params()
                .Add("a", account)
                .Add("no", std::string(documentNo))
                .Add("at", day)
                .Add("at2", day)
                .Add("amt", amount)
                .Add("ref", "EFT" + std::to_string(rng.Int(100000, 999999))));
        // The payment to the account is recorded on the debit side.
        out.push_back({day, day, "Tediye", documentNo, "Fazla ödeme iadesi", amount, 0, 0, collection});
    }
    if (a % 4 == 0) {
        // Draws are limited to the first kDemoParts parts, so a large catalogue uses the same
        // parts as the demo. A smaller catalogue, for example 100 parts, draws from all 100.
        const int partPool =
            static_cast<int>(std::min<size_t>(ids.parts.size(), static_cast<size_t>(kDemoParts)));
        const size_t part = static_cast<size_t>(rng.Int(0, partPool - 1));
        const auto& rates = ids.accountRates[a];
        const double price = ids.listPrices[part];
        const long long quantity = rng.Int(1, 2);
        // The invoice's figures are the line's figures of every screen.
        const LineFigures f = LineFiguresOf(price, quantity, 20, rates[0], rates[1], rates[2], rates[3]);
        const double gross = f.gross;
        const double net = f.net;
        const double tax = f.tax;
        const double withTax = f.taxIncluded;
        // The waybill number is "IRI" followed by the invoice number without its first three
        // characters, so "ZBI0000002" gives "IRI0000002".
        std::snprintf(documentNo, sizeof documentNo, "ZBI%07d", ++extraNo);
        std::string day = clock.Day(-rng.Int(5, 50));
        long long invoice = InsertReturningId(
            sql,
            "INSERT INTO invoices (account_id, kind, document_no, issued_at, due_days, sales_rep_id, "
            "waybill_no, "
            "waybill_date, waybill_kind, note, total, discount_total, base, tax, total_with_tax) VALUES (:a, "
            "'Satış İade Faturası', :no, :at, 0, :rep, :wb, :wd, 'İade İrsaliyesi', 'Hasarlı parça iadesi', "
            ":t, "
            ":d, :b, :x, :w)",
            Params()
                .Add("a", account)
                .Add("no", std::string(documentNo))
                .Add("at", day)
                .Add("rep", ids.reps[a % 2])
                .Add("wb", "IRI" + std::string(documentNo + 3))
                .Add("wd", day)
                .Add("t", gross)
                .Add("d", IkiHaneYuvarla(gross - net))
                .Add("b", net)
                .Add("x", tax)
                .Add("w", withTax));
        Execute(
            sql,
            "INSERT INTO invoice_lines (invoice_id, line_no, stock_id, quantity, unit_price, rate1, rate2, "
            "rate3, rate4, tax_rate, amount, discount_amount, net_unit_price, net_amount, tax_amount, note) "
            "VALUES (:i, 1, :s, :q, :p, :r1, :r2, :r3, :r4, 20, :g, :d, :nu, :na, :t, 'Hasarlı geldi')",
            Params()
                .Add("i", invoice)
                .Add("s", ids.parts[part])
                .Add("q", static_cast<double>(quantity))
                .Add("p", price)
                .Add("r1", rates[0])
                .Add("r2", rates[1])
                .Add("r3", rates[2])
                .Add("r4", rates[3])
                .Add("g", gross)
                .Add("d", IkiHaneYuvarla(gross - net))
                .Add("nu", f.netUnit)
                .Add("na", net)
                .Add("t", tax));
        // The return is credited with its tax-included total.
        out.push_back(
            {day, day, "Satış İade Faturası", documentNo, "Hasarlı parça iadesi", 0, withTax, invoice, 0});
    }
    // Positions 1, 4, 7, … get a card collection.
    if (a % 3 == 1) {
        std::snprintf(documentNo, sizeof documentNo, "THK%07d", ++extraNo);
        // From 500 to 3000 in steps of 500, plus 0 to 99 hundredths.
        const double amount = IkiHaneYuvarla(500.0 * rng.Int(1, 6) + rng.Int(0, 99) / 100.0);
        // One age gives the collection's date, its due date and the card payment's time of 11:20,
        // so the three agree.
        const int age = rng.Int(2, 60);
        long long collection = InsertReturningId(
            sql,
            "INSERT INTO collections (account_id, kind, document_no, collected_at, due_on, amount, "
            "instrument, "
            "description, reference) VALUES (:a, 'Tahsilat', :no, :at, :at2, :amt, 'Kredi Kartı', "
            "'Sanal pos ile ödeme', :ref)",
            Params()
                .Add("a", account)
                .Add("no", std::string(documentNo))
                .Add("at", clock.Day(-age))
                .Add("at2", clock.Day(-age))
                .Add("amt", amount)
                .Add("ref", std::string(documentNo)));
        Execute(
            sql,
            "INSERT INTO card_payments (collection_id, account_id, paid_at, amount, installments, card_mask, "
            "card_holder, bank, auth_code, reference, status) VALUES (:c, :a, :at, :amt, :ins, :mask, "
            ":holder, :bank, :auth, :ref, 'approved')",
            Params()
                .Add("c", collection)
                .Add("a", account)
                .Add("at", clock.At(-age, 11, 20))
                .Add("amt", amount)
                .Add("ins", rng.Chance(0.5) ? 1 : 6)
                .Add("mask", "4543 60** **** " + std::to_string(rng.Int(1000, 9999)))
                .Add("holder", std::string(kAccounts[a].contact))
                .Add("bank", "İŞ BANKASI")
                .Add("auth", std::to_string(rng.Int(100000, 999999)))
                .Add("ref", std::string(documentNo)));
        out.push_back({clock.Day(-age), clock.Day(-age), "Tahsilat", documentNo, "Sanal pos ile ödeme", 0,
                       amount, 0, collection});
    }
    return out;
}

// Builds each account's order history, invoices, payments, refunds and statement extras, then
// writes its statement movements in date order. It reads ids that SeedCatalogue, SeedPeople and
// SeedOrderChoices filled.
void SeedHistory(soci::session& sql, const SeedClock& clock, Ids& ids) {
    // One fixed sequence serves all accounts in order, so an account's values depend on every draw
    // made for the accounts before it.
    SeedRandom rng(777);
    const int partPool =
        static_cast<int>(std::min<size_t>(ids.parts.size(), static_cast<size_t>(kDemoParts)));
    // The invoice and collection numbers run across all accounts from 1. extraNo starts at 0 and
    // is pre-incremented, so the first extra document is number 1.
    int invoiceNo = 1, collectionNo = 1, extraNo = 0;
    for (size_t a = 0; a < ids.accounts.size(); ++a) {
        const long long account = ids.accounts[a];
        const long long user = ids.accountUsers[a];
        const std::array<double, 4>& rates = ids.accountRates[a];
        const int term = ids.accountTerms[a];
        // Movements are gathered first and written only after sorting, because documents are
        // created in a different order from their dates.
        struct Movement {
            std::string date, due, kind, document, description;
            double debit, credit;
            long long invoice, collection;
        };
        std::vector<Movement> movements;
        // The opening balance is 1000 to 20000, booked as a debit 180 days ago.
        double opening = 1000.0 * rng.Int(1, 20);
        movements.push_back({clock.Day(-180), clock.Day(-180), "Devir", "DVR-" + std::to_string(a + 1),
                             "Önceki dönemden devir", opening, 0, 0, 0});

        // Orders of the last four months; the older ones shipped, some only in part.
        std::vector<OrderSeed> plan = OrderPlan(a, rng);
        double invoiced = 0;
        for (const OrderSeed& planned : plan) {
            const int age = planned.age;
            const int status = planned.status;
            // A (type, company) pair is drawn as one, so the order's cargo type and company always
            // match.
            auto [cargoType, company] =
                ids.cargo[static_cast<size_t>(rng.Int(0, static_cast<int>(ids.cargo.size()) - 1))];
            // Orders of today are placed between 08 and 10 o'clock; older ones between 08 and 17.
            std::string at = clock.At(-age, age == 0 ? rng.Int(8, 10) : rng.Int(8, 17), rng.Int(0, 59));
            // The first dealer gets a representative note only on its status-5 orders; every other
            // order gets one with a 30% chance.
            const bool repNote = a == 0 ? status == 5 : rng.Chance(0.3);
            long long order = InsertReturningId(
                sql,
                "INSERT INTO orders (account_id, ordered_at, status, delivery_type_id, cargo_type_id, "
                "cargo_company_id, message, distributor_note, rep_note, placed_by) VALUES (:a, :at, :st, :d, "
                ":c, :k, "
                ":m, :dn, :rn, :u)",
                Params()
                    .Add("a", account)
                    .Add("at", at)
                    .Add("st", status)
                    .Add("d", ids.deliveryTypes[static_cast<size_t>(rng.Int(0, 1))])
                    .Add("c", cargoType)
                    .Add("k", company)
                    .Add("m", rng.Chance(0.5) ? "Acil gönderim rica ederiz." : "")
                    .Add("dn", status >= 5 && status <= 7 ? "Siparişiniz hazırlandı."
                               : status == 8              ? "Müşterinin isteğiyle iptal edildi."
                                                          : "")
                    .Add("rn", repNote ? "Müşteri fiyat teyidi aldı." : "")
                    .Add("u", user));
            int lines = rng.Int(2, 6);
            std::vector<LineSeed> delivered;
            for (int l = 1; l <= lines; ++l) {
                // The first demo dealer orders one part again and again, so its order lines and
                // movements of that part fill their windows.
                size_t part = a == 0 && l == 1 ? static_cast<size_t>(kFavouritePart % partPool)
                                               : static_cast<size_t>(rng.Int(0, partPool - 1));
                double qty = rng.Int(1, 12);
                // Status 7 delivers everything. Status 5 delivers the quantity minus 1 to qty, so
                // 0 to qty-1; for example, qty 5 with a draw of 2 delivers 3. Every other status
                // delivers nothing.
                double done = status == 7   ? qty
                              : status == 5 ? std::max(0.0, qty - rng.Int(1, static_cast<int>(qty)))
                                            : 0;
                // The first dealer's status-5 orders always have 6 of the favourite part ordered,
                // 4 delivered and 2 remaining.
                if (a == 0 && l == 1 && status == 5) {
                    qty = 6; // the dealer's part deliveries always deliver some of the part
                    done = 4;
                }
                // A cancelled order keeps nothing to deliver.
                double remaining = status == 8 ? 0 : qty - done;
                // The line keeps the list price unchanged and a copy of the account's rates.
                LineSeed line{ids.parts[part], qty, ids.listPrices[part], rates};
                Execute(sql,
                        "INSERT INTO order_lines (order_id, line_no, stock_id, quantity, unit_price, "
                        "first_price, "
                        "rate1, rate2, rate3, rate4, tax_rate, delivered, remaining, added_at, added_by) "
                        "VALUES (:o, "
                        ":n, :s, :q, :p, :p0, :r1, :r2, :r3, :r4, 20, :dl, :rm, :at, :u)",
                        Params()
                            .Add("o", order)
                            .Add("n", l)
                            .Add("s", line.stock)
                            .Add("q", qty)
                            .Add("p", line.price)
                            .Add("p0", line.price)
                            .Add("r1", rates[0])
                            .Add("r2", rates[1])
                            .Add("r3", rates[2])
                            .Add("r4", rates[3])
                            .Add("dl", done)
                            .Add("rm", remaining)
                            .Add("at", at)
                            .Add("u", user));
                // Only delivered lines are invoiced, each at its delivered quantity.
                if (done > 0) {
                    line.quantity = done;
                    delivered.push_back(line);
                }
            }
            // Orders with nothing delivered get no invoice and no movement. This covers statuses
            // 2, 3, 4, 6 and 8, and a status-5 order whose draws all gave 0.
            if (delivered.empty()) {
                continue;
            }
            // The invoice of what was delivered.
            int issuedAge = planned.issuedAge;
            std::string issued = clock.Day(-issuedAge);
            char documentNo[24];
            // invoiceNo grows only for invoiced orders, so the ZBF numbers have no gaps.
            std::snprintf(documentNo, sizeof documentNo, "ZBF%07d", invoiceNo++);
            // The invoice goes in without totals so its lines can refer to its id; the totals are
            // written by the UPDATE after the lines.
            long long invoice = InsertReturningId(sql,
                                                  "INSERT INTO invoices (account_id, kind, document_no, "
                                                  "issued_at, due_days, sales_rep_id, waybill_no, "
                                                  "waybill_date, waybill_kind, order_id) VALUES (:a, 'Toptan "
                                                  "Satış Faturası', :no, :at, :due, :rep, "
                                                  ":wb, :wd, 'Satış İrsaliyesi', :o)",
                                                  Params()
                                                      .Add("a", account)
                                                      .Add("no", std::string(documentNo))
                                                      .Add("at", issued)
                                                      .Add("due", term)
                                                      .Add("rep", ids.reps[a % 2])
                                                      .Add("wb", "IRS" + std::string(documentNo + 3))
                                                      .Add("wd", issued)
                                                      .Add("o", order));
            double total = 0, discountTotal = 0, base = 0, tax = 0, withTax = 0;
            int lineNo = 0;
            for (const LineSeed& line : delivered) {
                // Delivered quantities are whole numbers, so the cast keeps their value for
                // LineFiguresOf.
                long long q = static_cast<long long>(line.quantity);
                const LineFigures f =
                    LineFiguresOf(line.price, q, 20, rates[0], rates[1], rates[2], rates[3]);
                double gross = f.gross;
                double net = f.net;
                double lineTax = f.tax;
                // Each running total passes through IkiHaneYuvarla at every line, and these are
                // the values the UPDATE stores.
                total = IkiHaneYuvarla(total + gross);
                discountTotal = IkiHaneYuvarla(discountTotal + gross - net);
                base = IkiHaneYuvarla(base + net);
                tax = IkiHaneYuvarla(tax + lineTax);
                withTax = IkiHaneYuvarla(withTax + f.taxIncluded);
                Execute(sql,
                        "INSERT INTO invoice_lines (invoice_id, line_no, stock_id, quantity, unit_price, "
                        "rate1, rate2, "
                        "rate3, rate4, tax_rate, amount, discount_amount, net_unit_price, net_amount, "
                        "tax_amount) "
                        "VALUES (:i, :n, :s, :q, :p, :r1, :r2, :r3, :r4, 20, :g, :d, :nu, :na, :t)",
                        Params()
                            .Add("i", invoice)
                            .Add("n", ++lineNo)
                            .Add("s", line.stock)
                            .Add("q", line.quantity)
                            .Add("p", line.price)
                            .Add("r1", rates[0])
                            .Add("r2", rates[1])
                            .Add("r3", rates[2])
                            .Add("r4", rates[3])
                            .Add("g", gross)
                            .Add("d", IkiHaneYuvarla(gross - net))
                            .Add("nu", f.netUnit)
                            .Add("na", net)
                            .Add("t", lineTax));
            }
            Execute(sql,
                    "UPDATE invoices SET total = :t, discount_total = :d, base = :b, tax = :x, "
                    "total_with_tax = :w "
                    "WHERE id = :i",
                    Params()
                        .Add("t", total)
                        .Add("d", discountTotal)
                        .Add("b", base)
                        .Add("x", tax)
                        .Add("w", withTax)
                        .Add("i", invoice));
            // The sum of the tax-included totals of all of this account's invoices, used to size
            // its payments.
            invoiced += withTax;
            // The due date is the issue date plus the account's term; for example, an invoice
            // issued 62 days ago with a 45-day term fell due 17 days ago.
            movements.push_back({issued, clock.Day(-issuedAge + term), "Toptan Satış Faturası", documentNo,
                                 "Sipariş " + std::to_string(order), withTax, 0, invoice, 0});
        }

        // Payments: most accounts pay what they owe; the first demo dealer and every fifth
        // account leave part of it open past its due date.
        bool late = a == 0 || a % 5 == 2;
        // For example, an opening of 5000 plus 3000 invoiced gives 8000 to cover, so a late payer
        // pays 2800 and any other account 7200.
        double toPay = (opening + invoiced) * (late ? 0.35 : 0.9);
        static const char* const kInstruments[] = {"Nakit", "Havale/EFT", "Kredi Kartı", "Çek"};
        int payments = rng.Int(1, 3);
        // Payments stop once at most 1 is left. The last drawn payment takes the whole remainder
        // and earlier ones take 30% to 60% of what is left; for example, 7200 in two payments with
        // a draw of 0.5 gives 3600 and 3600.
        for (int p = 0; p < payments && toPay > 1; ++p) {
            double amount = IkiHaneYuvarla(p == payments - 1 ? toPay : toPay * rng.Real(0.3, 0.6));
            toPay -= amount;
            int age = rng.Int(2, 90);
            // The first dealer's first payment is always by card, so it always has a card payment
            // row.
            const char* instrument = kInstruments[(a == 0 && p == 0) ? 2 : rng.Int(0, 3)];
            char documentNo[24];
            std::snprintf(documentNo, sizeof documentNo, "THS%07d", collectionNo++);
            long long collection = InsertReturningId(
                sql,
                "INSERT INTO collections (account_id, kind, document_no, collected_at, due_on, amount, "
                "instrument, "
                "description, reference) VALUES (:a, 'Tahsilat', :no, :at, :due, :amt, :ins, :desc, :ref)",
                Params()
                    .Add("a", account)
                    .Add("no", std::string(documentNo))
                    .Add("at", clock.Day(-age))
                    .Add("due", clock.Day(-age + (std::string_view(instrument) == "Çek" ? 60 : 0)))
                    .Add("amt", amount)
                    .Add("ins", instrument)
                    .Add("desc", std::string(instrument) + " ile ödeme")
                    .Add("ref", "REF" + std::to_string(rng.Int(100000, 999999))));
            // Only card collections get a card_payments row.
            if (std::string_view(instrument) == "Kredi Kartı") {
                Execute(
                    sql,
                    "INSERT INTO card_payments (collection_id, account_id, paid_at, amount, installments, "
                    "card_mask, card_holder, bank, auth_code, reference, status) VALUES (:c, :a, :at, :amt, "
                    ":ins, "
                    ":mask, :holder, :bank, :auth, :ref, 'approved')",
                    Params()
                        .Add("c", collection)
                        .Add("a", account)
                        .Add("at", clock.At(-age, 14, 5))
                        .Add("amt", amount)
                        .Add("ins", rng.Chance(0.5) ? 1 : 3)
                        .Add("mask", "5400 61** **** " + std::to_string(rng.Int(1000, 9999)))
                        .Add("holder", std::string(kAccounts[a].contact))
                        .Add("bank", "ZİRAAT BANKASI")
                        .Add("auth", std::to_string(rng.Int(100000, 999999)))
                        .Add("ref", std::string(documentNo)));
            }
            movements.push_back({clock.Day(-age), clock.Day(-age), "Tahsilat", documentNo,
                                 std::string(instrument) + " ile ödeme", 0, amount, 0, collection});
        }
        // A refund to the account now and then.
        if (a % 7 == 3) {
            char documentNo[24];
            // The refund takes its number from the same counter as the THS collections, so the two
            // series share one sequence and each has gaps.
            std::snprintf(documentNo, sizeof documentNo, "TDY%07d", collectionNo++);
            double amount = 250.0 * rng.Int(1, 6);
            std::string day = clock.Day(-rng.Int(5, 60));
            long long collection = InsertReturningId(
                sql,
                "INSERT INTO collections (account_id, kind, document_no, collected_at, due_on, amount, "
                "instrument, "
                "description) VALUES (:a, 'Tediye', :no, :at, :at2, :amt, 'Havale/EFT', 'İade ödemesi')",
                Params()
                    .Add("a", account)
                    .Add("no", std::string(documentNo))
                    .Add("at", day)
                    .Add("at2", day)
                    .Add("amt", amount));
            // The refund is booked as a debit, like the payments in the extras.
            movements.push_back({day, day, "Tediye", documentNo, "İade ödemesi", amount, 0, 0, collection});
        }

        // The extras come after this account's main draws and use their own sequence, so they
        // change none of the values above. extraNo carries on from the previous account.
        for (const ExtraMovement& e : SeedStatementExtras(sql, clock, ids, a, extraNo)) {
            movements.push_back({e.date, e.due, e.kind, e.document, e.description, e.debit, e.credit,
                                 e.invoice, e.collection});
        }
        // "YYYY-MM-DD" text sorts in date order. std::sort is not stable, so movements of one day
        // may end up in any order.
        std::sort(movements.begin(), movements.end(),
                  [](const Movement& x, const Movement& y) { return x.date < y.date; });
        for (const Movement& m : movements) {
            Params p;
            p.Add("a", account)
                .Add("k", m.kind)
                .Add("no", m.document)
                .Add("at", m.date)
                .Add("due", m.due)
                .Add("d", m.debit)
                .Add("c", m.credit)
                .Add("desc", m.description);
            // A movement with no linked document gets a NULL literal, and its parameter is added
            // only when it is used.
            std::string invoiceSql = m.invoice > 0 ? ":inv" : "NULL";
            std::string collectionSql = m.collection > 0 ? ":col" : "NULL";
            if (m.invoice > 0) {
                p.Add("inv", m.invoice);
            }
            if (m.collection > 0) {
                p.Add("col", m.collection);
            }
            Execute(
                sql,
                "INSERT INTO account_movements (account_id, kind, document_no, moved_at, due_on, debit, "
                "credit, "
                "description, invoice_id, collection_id) VALUES (:a, :k, :no, :at, :due, :d, :c, :desc, " +
                    invoiceSql + ", " + collectionSql + ")",
                std::move(p));
        }
    }
}

// Fills the baskets of the first eight accounts, or of every account if there are fewer, with
// their own fixed sequence.
void SeedBaskets(soci::session& sql, const SeedClock& clock, const Ids& ids) {
    SeedRandom rng(4242);
    const int partPool =
        static_cast<int>(std::min<size_t>(ids.parts.size(), static_cast<size_t>(kDemoParts)));
    for (size_t a = 0; a < std::min<size_t>(8, ids.accounts.size()); ++a) {
        // The first dealer draws three lines; the others draw one to four.
        int lines = a == 0 ? 3 : rng.Int(1, 4);
        std::vector<size_t> used;
        for (int l = 0; l < lines; ++l) {
            size_t part = static_cast<size_t>(rng.Int(0, partPool - 1));
            // A part drawn twice is skipped and not drawn again, so a basket may hold fewer lines
            // than drawn. The first draw can never repeat, so it is always written and is the only
            // line marked selected.
            if (std::find(used.begin(), used.end(), part) != used.end()) {
                continue;
            }
            used.push_back(part);
            const auto& rates = ids.accountRates[a];
            // Each line is added and changed at the same moment, within the last seven days and
            // between 08 and 18 o'clock.
            std::string at = clock.At(-rng.Int(0, 6), rng.Int(8, 18), rng.Int(0, 59));
            Execute(
                sql,
                "INSERT INTO basket_lines (account_id, stock_id, quantity, unit_price, rate1, rate2, rate3, "
                "rate4, tax_rate, selected, added_by, added_at, changed_at) VALUES (:a, :s, :q, :p, :r1, "
                ":r2, "
                ":r3, :r4, 20, :sel, :u, :at, :at2)",
                Params()
                    .Add("a", ids.accounts[a])
                    .Add("s", ids.parts[part])
                    .Add("q", static_cast<double>(rng.Int(1, 10)))
                    .Add("p", ids.listPrices[part])
                    .Add("r1", rates[0])
                    .Add("r2", rates[1])
                    .Add("r3", rates[2])
                    .Add("r4", rates[3])
                    .Add("sel", l == 0 ? 1 : 0)
                    .Add("u", ids.accountUsers[a])
                    .Add("at", at)
                    .Add("at2", at));
        }
    }
}

// Writes the opening screens, the three banners and the notice line from the demo content, with
// the pictures stored as blobs.
void SeedNotices(Store& store, soci::session& sql) {
    // Every opening screen is written as active, in the order and with the sort order DemoScreens
    // gives.
    for (const DemoScreen& s : DemoScreens()) {
        store.ExecRaw(sql,
                      "INSERT INTO opening_screens (kind, sort_order, title, target, picture, active) "
                      "VALUES (?, ?, ?, ?, ?, 1)",
                      {RawParam{s.kind}, RawParam{static_cast<std::int64_t>(s.sortOrder)}, RawParam{s.title},
                       RawParam{s.target}, RawParam{BlobParam{s.picture}}});
    }
    // Banners and types pair by index: slots 1 and 2 are GIF and slot 3 is BMP.
    const std::string banners[] = {DemoHeaderBanner(), DemoTopBanner(), DemoBottomBanner()};
    const char* const types[] = {"image/gif", "image/gif", "image/bmp"};
    for (int slot = 1; slot <= 3; ++slot) {
        store.ExecRaw(sql, "INSERT INTO banners (slot, content_type, bytes) VALUES (?, ?, ?)",
                      {RawParam{static_cast<std::int64_t>(slot)}, RawParam{std::string(types[slot - 1])},
                       RawParam{BlobParam{banners[slot - 1]}}});
    }
    // The notice line is kept as the notice_line setting.
    Execute(sql, "INSERT INTO settings (name, value) VALUES ('notice_line', :v)",
            Params().Add("v", std::string(DemoNoticeLine())));
}

// A single row in users, accounts or stock_items makes the database count as not empty; other
// tables are not checked.
bool IsEmpty(soci::session& sql) {
    return QueryInt(sql,
                    "SELECT (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM accounts) + "
                    "(SELECT COUNT(*) FROM stock_items)",
                    Params()) == 0;
}

} // namespace

// The entry point: "demo" seeds the 2400-part demo and ignores items, "bench" seeds items parts,
// and "none" or empty does nothing.
void Seed(Store& store, const std::string& kind, int items) {
    if (kind == "none" || kind.empty()) {
        return;
    }
    int parts = 0;
    if (kind == "demo") {
        parts = kDemoParts;
    } else if (kind == "bench") {
        // A bench seed needs 1 to 1,000,000 parts; anything outside that range throws before the
        // database is touched.
        if (items <= 0 || items > 1000000) {
            throw Error("--items must be between 1 and 1000000 for the bench seed");
        }
        parts = items;
    } else {
        throw Error("unknown seed \"" + kind + "\" (use demo, bench or none)");
    }
    // One transaction: a seed that fails leaves the database empty, and a database that holds
    // anything is left as it is.
    store.Write([&](soci::session& sql) {
        // The emptiness check runs inside the same transaction as the writes.
        if (!IsEmpty(sql)) {
            return;
        }
        // One clock for the whole run, so every date is counted from the same moment.
        SeedClock clock;
        Ids ids;
        // The order matters. The catalogue comes first because every later step needs part ids and
        // prices. People come next with accounts, rates, terms and users. Order choices give the
        // delivery and cargo ids the history draws from. Baskets need accounts, users and rates.
        // Notices need none of these.
        SeedCatalogue(store, sql, parts, ids);
        SeedPeople(sql, clock, ids);
        SeedOrderChoices(sql, ids);
        SeedHistory(sql, clock, ids);
        SeedBaskets(sql, clock, ids);
        SeedNotices(store, sql);
    });
}
