/*
 * Builds the Turkish-language PDF reports (a card payment receipt, an account summary, a bulk
 * receivables list and a monthly sales table) by filling a PdfDocument with a header, label/value
 * facts, tables with footers and notes, and passing it to RenderPdf. The report structs arrive
 * with their figures ready; these functions format them and sum only the footer totals from the
 * rows. Shared helpers turn amounts, YYYY-MM-DD dates and year-months into display text and mask
 * card data before printing.
 */
#include "server/reports/documents.h"

#include "common/numbers.h"
#include "server/reports/pdfdocument.h"

#include <glib.h>

#include <cmath>
#include <cstdlib>

namespace {

const NumberSeparators kTurkish{U',', U'.'};

// "12.345,67 B" for a balance the account owes, "A" for one in its favour, no mark at zero.
std::string BalanceText(double balance) {
    // The mark comes from the value after IkiHaneYuvarla, so a balance it turns into zero prints
    // as a plain zero; a negative balance prints its magnitude with "A", so -150 gives Amount(150)
    // + " A".
    double rounded = IkiHaneYuvarla(balance);
    if (rounded > 0) {
        return Amount(rounded) + " B";
    }
    if (rounded < 0) {
        return Amount(-rounded) + " A";
    }
    return Amount(0);
}

// An empty print time gives an empty stamp; otherwise it is labelled and shown through
// DisplayDate.
std::string Stamp(const std::string& printedAt) {
    return printedAt.empty() ? std::string() : "Yazdırma: " + DisplayDate(printedAt);
}

// Maps the stored payment states to receipt wording; any other state is printed as it stands.
std::string StatusText(const std::string& status) {
    if (status == "approved") {
        return "Onaylandı";
    }
    if (status == "demo") {
        return "Deneme ödemesi (karttan çekilmedi)";
    }
    if (status == "declined") {
        return "Reddedildi";
    }
    return status;
}

} // namespace

// Every amount of these reports uses the kTurkish separators, giving the style of "12.345,67".
std::string Amount(double value) {
    return FormatAmount(value, kTurkish);
}

// Only text starting with YYYY-MM-DD is rewritten, as DD.MM.YYYY; anything else, empty text
// included, comes back unchanged. HH:MM after "T" or a space at index 10 is appended, except
// 00:00, so a midnight timestamp reads like a plain date; seconds and zones are never shown.
std::string DisplayDate(const std::string& text) {
    // The lambda checks the length itself, so text that is too short fails the test instead of
    // being read past its end.
    auto digits = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9') {
                return false;
            }
        }
        return true;
    };
    if (text.size() < 10 || !digits(0, 4) || text[4] != '-' || !digits(5, 2) || text[7] != '-' ||
        !digits(8, 2)) {
        return text;
    }
    std::string out = text.substr(8, 2) + "." + text.substr(5, 2) + "." + text.substr(0, 4);
    if (text.size() >= 16 && (text[10] == 'T' || text[10] == ' ') && digits(11, 2) && text[13] == ':' &&
        digits(14, 2)) {
        std::string time = text.substr(11, 5);
        if (time != "00:00") {
            out += " " + time;
        }
    }
    return out;
}

std::string DisplayMonth(const std::string& yearMonth) {
    static const char* const kMonths[] = {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                          "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
    // Only exactly seven characters with "-" at index 4 are accepted; atoi reads the month from
    // index 5, so "YYYY-02" becomes "Şubat YYYY", while a month outside 1 to 12 leaves the text
    // unchanged. The year's digits are not checked.
    if (yearMonth.size() != 7 || yearMonth[4] != '-') {
        return yearMonth;
    }
    int month = std::atoi(yearMonth.c_str() + 5);
    if (month < 1 || month > 12) {
        return yearMonth;
    }
    return std::string(kMonths[month - 1]) + " " + yearMonth.substr(0, 4);
}

// Keeps the first two characters of each word and replaces each further character with one "*", so
// "ABCD EF" becomes "AB** EF". Stepping with g_utf8_find_next_char makes a multi-byte UTF-8 letter
// count as one character; a tab is written as a space.
std::string MaskCardHolder(const std::string& name) {
    std::string out;
    int inWord = 0;
    const char* p = name.c_str();
    const char* end = p + name.size();
    while (p < end) {
        const char* next = g_utf8_find_next_char(p, end);
        // A null at the end of the text is taken as the end, so the loop stops there.
        if (next == nullptr) {
            next = end;
        }
        bool blank = *p == ' ' || *p == '\t';
        if (blank) {
            inWord = 0;
            out += ' ';
        } else {
            ++inWord;
            if (inWord <= 2) {
                out.append(p, next);
            } else {
                out += '*';
            }
        }
        p = next;
    }
    return out;
}

std::string MaskCardNumber(const std::string& number) {
    // Digits and the stars of an already masked number are the positions of the card number.
    auto isPosition = [](char c) { return (c >= '0' && c <= '9') || c == '*' || c == 'X' || c == 'x'; };
    int length = 0;
    for (char c : number) {
        length += isPosition(c) ? 1 : 0;
    }
    // Card numbers have 13 to 19 digits; anything shorter keeps only its last four.
    int keepFirst = length >= 13 ? 6 : 0;
    // With 16 positions, "1234 5678 9012 3456" becomes "1234 56** **** 3456": the first six and
    // last four positions keep their digits. Eight digits keep only the last four. A star or X at
    // a kept position stays a star, since only digits are copied; spaces and dashes are kept and
    // any other character is dropped.
    std::string out;
    int pos = 0;
    for (char c : number) {
        if (isPosition(c)) {
            bool keep = (pos < keepFirst || pos >= length - 4) && c >= '0' && c <= '9';
            out += keep ? c : '*';
            ++pos;
        } else if (c == ' ' || c == '-') {
            out += c;
        }
    }
    return out;
}

std::string CardPaymentReceiptPdf(const CardPaymentReceipt& r) {
    PdfDocument doc;
    doc.issuer = kDistributorName;
    doc.stamp = Stamp(r.printedAt);
    doc.title = "Sanal POS Ödeme Makbuzu";
    doc.subtitle = "Makbuz No: " + std::to_string(r.receiptNo);
    // More than one installment prints the count, otherwise "Tek Çekim"; the table row uses max(1,
    // installments), so 0 shows as 1.
    doc.facts = {
        {"Firma:", kDistributorName},
        {"Cari Kodu:", r.accountCode},
        {"Cari Adı:", r.accountName},
        {"İşlem Tarihi:", DisplayDate(r.paidAt)},
        {"Tutar:", Amount(r.amount) + " " + r.currency},
        {"Taksit:", r.installments > 1 ? std::to_string(r.installments) : std::string("Tek Çekim")},
        {"Kart Sahibi:", MaskCardHolder(r.cardHolder)},
    };
    // Card number, bank and approval code appear only when filled, so the receipt has no empty
    // rows; cardMask passes through MaskCardNumber even if it already holds stars.
    if (!r.cardMask.empty()) {
        doc.facts.push_back({"Kart No:", MaskCardNumber(r.cardMask)});
    }
    if (!r.bank.empty()) {
        doc.facts.push_back({"Banka:", r.bank});
    }
    if (!r.authCode.empty()) {
        doc.facts.push_back({"Onay Kodu:", r.authCode});
    }
    doc.facts.push_back({"Referans No:", r.reference});
    doc.facts.push_back({"Durum:", StatusText(r.status)});
    PdfTable table;
    table.caption = "Ödeme";
    table.columns = {{"Açıklama", 3}, {"Taksit", 1, CellAlign::Center}, {"Tutar", 1.5, CellAlign::Right}};
    table.rows.push_back({"Cari hesaba sanal POS ödemesi", std::to_string(std::max(1, r.installments)),
                          Amount(r.amount) + " " + r.currency});
    // The footer repeats the single row's amount, since the receipt covers one payment.
    table.footer = {"Toplam", "", Amount(r.amount) + " " + r.currency};
    doc.tables.push_back(std::move(table));
    doc.notes.push_back(
        "Bu makbuz " + std::string(kDistributorName) +
        " sanal POS ödemesinin bilgi amaçlı dökümüdür. Ödemeyle ilgili sorularınızda makbuz ve "
        "referans numarasını belirtiniz.");
    return RenderPdf(doc);
}

std::string AccountSummaryPdf(const AccountSummary& s) {
    PdfDocument doc;
    doc.issuer = kDistributorName;
    doc.stamp = Stamp(s.printedAt);
    doc.title = "Cari Özeti";
    doc.subtitle = s.accountCode + " - " + s.accountName + " (" + DisplayDate(s.asOf) + " tarihi itibarıyla)";
    doc.facts = {
        {"Cari Kodu:", s.accountCode},
        {"Cari Adı:", s.accountName},
        {"Temsilci:", s.representative},
        {"Adres:", s.address},
        {"Telefon:", s.phone},
        {"Vergi D. / No:", s.taxInfo},
        {"Vade (Gün):", std::to_string(s.paymentTermDays)},
        {"Rapor Tarihi:", DisplayDate(s.asOf)},
    };

    PdfTable totals;
    totals.caption = "Bakiye Durumu";
    totals.columns = {{"Toplam Borç", 1, CellAlign::Right},
                      {"Toplam Alacak", 1, CellAlign::Right},
                      {"Bakiye", 1, CellAlign::Right},
                      {"Vadesi Geçen", 1, CellAlign::Right},
                      {"Vadesi Gelmemiş", 1, CellAlign::Right}};
    totals.rows.push_back({Amount(s.debitTotal), Amount(s.creditTotal), BalanceText(s.balance),
                           Amount(s.overdue), Amount(s.notDue)});
    doc.tables.push_back(std::move(totals));

    PdfTable open;
    open.caption = "Açık Alacaklar (Vadeye Göre)";
    open.columns = {{"Vade", 1.1},
                    {"Tarih", 1.1},
                    {"Tür Adı", 1.8},
                    {"Evrak No", 1.3},
                    {"Açık Tutar", 1.3, CellAlign::Right},
                    {"Gecikme (Gün)", 1.3, CellAlign::Right}};
    double openTotal = 0;
    // Days overdue are printed only when positive; an item not yet due leaves that cell blank.
    for (const OpenItem& item : s.openItems) {
        open.rows.push_back({DisplayDate(item.dueDate), DisplayDate(item.date), item.kind, item.documentNo,
                             Amount(item.open),
                             item.daysOverdue > 0 ? std::to_string(item.daysOverdue) : ""});
        openTotal += item.open;
    }
    // The footer appears only with rows; an empty table shows emptyText instead.
    if (!s.openItems.empty()) {
        open.footer = {"Toplam", "", "", "", Amount(openTotal), ""};
    }
    open.emptyText = "Açık alacak yok.";
    doc.tables.push_back(std::move(open));

    PdfTable moves;
    moves.caption = "Son Hareketler";
    // The kind and the document number are read whole ("Toptan Satış Faturası", "ZBF0000002");
    // only the free description may be cut.
    moves.columns = {{"Tarih", 1.2},
                     {"Tür Adı", 2.35},
                     {"Evrak No", 1.55},
                     {"Vade", 1.2},
                     {"Borç", 1.2, CellAlign::Right},
                     {"Alacak", 1.2, CellAlign::Right},
                     {"Bakiye", 1.4, CellAlign::Right},
                     {"Açıklama", 1.3}};
    for (const SummaryMovement& m : s.lastMovements) {
        // A zero debit or credit leaves its cell empty so each movement shows its one side; the
        // running balance gets its B or A mark from BalanceText.
        moves.rows.push_back({DisplayDate(m.date), m.kind, m.documentNo, DisplayDate(m.dueDate),
                              m.debit != 0 ? Amount(m.debit) : "", m.credit != 0 ? Amount(m.credit) : "",
                              BalanceText(m.balance), m.description});
    }
    moves.emptyText = "Hareket yok.";
    doc.tables.push_back(std::move(moves));
    doc.notes.push_back(
        "B: borç bakiyesi, A: alacak bakiyesi. Açık alacaklar, ödemelerin en eski vadeli borçları "
        "kapattığı varsayımıyla hesaplanmıştır.");
    return RenderPdf(doc);
}

std::string BulkReceivablesPdf(const BulkReceivables& report) {
    PdfDocument doc;
    // Landscape gives the nine columns room.
    doc.landscape = true;
    doc.issuer = kDistributorName;
    doc.stamp = Stamp(report.printedAt);
    doc.title = "Cari Toplu Alacak Vadeleri";
    // An empty representative means the list covers all of them and is titled "Tümü".
    doc.subtitle = DisplayDate(report.asOf) + " tarihi itibarıyla - Temsilci: " +
                   (report.representative.empty() ? std::string("Tümü") : report.representative);
    PdfTable table;
    // Room for a firm's full title ("... SAN. VE TİC. LTD. ŞTİ.").
    table.columns = {{"Cari Kodu", 1.0},
                     {"Cari Adı", 3.2},
                     {"Temsilci", 1.3},
                     {"Bakiye", 1.3, CellAlign::Right},
                     {"Vadesi Geçen", 1.2, CellAlign::Right},
                     {"0-30 Gün", 1.1, CellAlign::Right},
                     {"31-60 Gün", 1.1, CellAlign::Right},
                     {"61-90 Gün", 1.1, CellAlign::Right},
                     {"90+ Gün", 1.1, CellAlign::Right}};
    // Balances are added with their signs, so debts and credits of different accounts offset
    // before BalanceText marks the total. The second footer cell counts the accounts: 12 rows give
    // "12 cari".
    ReceivableRow sum;
    for (const ReceivableRow& row : report.rows) {
        table.rows.push_back({row.accountCode, row.accountName, row.representative, BalanceText(row.balance),
                              Amount(row.overdue), Amount(row.due30), Amount(row.due60), Amount(row.due90),
                              Amount(row.dueLater)});
        sum.balance += row.balance;
        sum.overdue += row.overdue;
        sum.due30 += row.due30;
        sum.due60 += row.due60;
        sum.due90 += row.due90;
        sum.dueLater += row.dueLater;
    }
    table.footer = {"Toplam",
                    std::to_string(report.rows.size()) + " cari",
                    "",
                    BalanceText(sum.balance),
                    Amount(sum.overdue),
                    Amount(sum.due30),
                    Amount(sum.due60),
                    Amount(sum.due90),
                    Amount(sum.dueLater)};
    table.emptyText = "Açık alacağı olan cari yok.";
    doc.tables.push_back(std::move(table));
    doc.notes.push_back(
        "Vadesi gelmemiş alacaklar, vadelerine kalan gün sayısına göre gruplanmıştır. Bakiye: B borç, "
        "A alacak bakiyesi.");
    return RenderPdf(doc);
}

std::string SalesTablePdf(const SalesTable& t) {
    PdfDocument doc;
    doc.issuer = kDistributorName;
    doc.stamp = Stamp(t.printedAt);
    doc.title = "Cari Alış Satış Tablosu (Satıcılı)";
    doc.subtitle = t.accountCode + " - " + t.accountName;
    doc.facts = {
        {"Cari Kodu:", t.accountCode},
        {"Cari Adı:", t.accountName},
        {"Temsilci:", t.representative},
        {"Dönem:", DisplayDate(t.from) + " - " + DisplayDate(t.to)},
        {"Dönem Başı Bakiye:", BalanceText(t.openingBalance)},
        {"Dönem Tahsilatı:", Amount(t.collections)},
        {"Dönem Sonu Bakiye:", BalanceText(t.closingBalance)},
    };
    PdfTable table;
    table.caption = "Aylık Alış ve Satışlar (KDV Dahil)";
    table.columns = {{"Ay", 1.3},
                     {"Satıcı", 1.6},
                     {"Fatura", 0.7, CellAlign::Right},
                     {"Satış", 1.2, CellAlign::Right},
                     {"Satış İade", 1.1, CellAlign::Right},
                     {"Alış", 1.1, CellAlign::Right},
                     {"Alış İade", 1.1, CellAlign::Right},
                     {"Net Satış", 1.2, CellAlign::Right}};
    MonthFigures sum;
    // Net sales is sales minus sales returns only; purchases and their returns are shown but not
    // netted. The footer derives its net from the column totals the same way.
    for (const MonthFigures& m : t.months) {
        table.rows.push_back({DisplayMonth(m.month), m.representative, std::to_string(m.invoiceCount),
                              Amount(m.sales), Amount(m.salesReturns), Amount(m.purchases),
                              Amount(m.purchaseReturns), Amount(m.sales - m.salesReturns)});
        sum.invoiceCount += m.invoiceCount;
        sum.sales += m.sales;
        sum.salesReturns += m.salesReturns;
        sum.purchases += m.purchases;
        sum.purchaseReturns += m.purchaseReturns;
    }
    table.footer = {"Toplam",
                    "",
                    std::to_string(sum.invoiceCount),
                    Amount(sum.sales),
                    Amount(sum.salesReturns),
                    Amount(sum.purchases),
                    Amount(sum.purchaseReturns),
                    Amount(sum.sales - sum.salesReturns)};
    table.emptyText = "Dönemde fatura yok.";
    doc.tables.push_back(std::move(table));
    return RenderPdf(doc);
}
