/*
 * Builds an Excel 97-2003 (BIFF8) file in memory. Sheets collect cells per row, kept sorted by
 * column, and every text is interned into the workbook's shared string list when it is set.
 * WorkbookStream writes the global records (code page, fonts, number formats, XFs, one BOUNDSHEET
 * per sheet, the shared strings) and then each sheet's records, patching each BOUNDSHEET with its
 * sheet's stream position once that position is known. Serialize wraps the stream in a compound
 * file holding one stream named "Workbook", and Save writes those bytes to disk.
 */
#include "client/data/xlswriter.h"

#include "common/utf8.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace xls {

namespace {

// Record identifiers of BIFF8.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kWindow2 = 0x023E;

// The largest data part of one record.
constexpr size_t kMaxRecordData = 8224;

// Custom number formats and the cell XF of each style. XFs 0-14 are style XFs, 15 is the
// default cell XF; ours follow from 16 on.
constexpr std::uint16_t kFormatAmount = 164;
// These format indices are bound to their codes by the FORMAT records in WorkbookStream, and XFs
// 17 to 20 refer to them.
constexpr std::uint16_t kFormatDate = 165;
constexpr std::uint16_t kFormatDateTime = 166;
constexpr std::uint16_t kFormatTime = 167;

// The indices must match the order in which WorkbookStream writes the XF records; a value outside
// the enum falls back to the general XF 15.
std::uint16_t XfOf(CellStyle style) {
    switch (style) {
    case CellStyle::General:
        return 15;
    case CellStyle::Header:
        return 16;
    case CellStyle::Amount:
        return 17;
    case CellStyle::Date:
        return 18;
    case CellStyle::DateTime:
        return 19;
    case CellStyle::Time:
        return 20;
    case CellStyle::Wrapped:
        return 21;
    }
    return 15;
}

// Appends values little-endian, the byte order of every field in both BIFF records and the
// compound file.
class Bytes {
public:
    void U8(std::uint8_t v) { data.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v & 0xFF));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v & 0xFFFF));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    // Stores the raw IEEE 754 bits of the double, low 32 bits first, which is the 8-byte
    // little-endian value a NUMBER record holds.
    void F64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
        U32(static_cast<std::uint32_t>(bits >> 32));
    }
    void Chars16(const std::u16string& s) {
        for (char16_t c : s) {
            U16(static_cast<std::uint16_t>(c));
        }
    }
    std::string data;
};

// Each record is a 4-byte header (id and body length) followed by the body; the length is cut to
// 16 bits, so bodies must stay within kMaxRecordData, which WriteSst ensures for the shared
// strings by splitting them.
void Record(std::string& out, std::uint16_t id, const std::string& body) {
    Bytes header;
    header.U16(id);
    header.U16(static_cast<std::uint16_t>(body.size()));
    out += header.data;
    out += body;
}

// pos must already lie inside out; the four bytes there are overwritten little-endian.
void PatchU32(std::string& out, size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[pos + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// WorkbookStream passes 0x0005 for the workbook globals and 0x0010 for each worksheet.
std::string BofBody(std::uint16_t type) {
    Bytes b;
    b.U16(0x0600); // BIFF8
    b.U16(type);
    b.U16(0x0DBB); // build
    b.U16(0x07CC); // year
    b.U32(0);      // file history
    b.U32(0x0006); // lowest BIFF version
    return b.data;
}

// An XLUnicodeString with a 16-bit length, always stored as UTF-16.
std::string String16(const std::u16string& s) {
    Bytes b;
    b.U16(static_cast<std::uint16_t>(s.size()));
    b.U8(0x01);
    b.Chars16(s);
    return b.data;
}

// A ShortXLUnicodeString (8-bit length), as fonts and sheet names use.
std::string String8(const std::u16string& s) {
    Bytes b;
    b.U8(static_cast<std::uint8_t>(s.size()));
    b.U8(0x01);
    b.Chars16(s);
    return b.data;
}

std::string FontBody(bool bold) {
    Bytes b;
    b.U16(200);    // 10 points in twips
    b.U16(0);      // options
    b.U16(0x7FFF); // automatic colour
    b.U16(bold ? 700 : 400);
    b.U16(0); // escapement
    b.U8(0);  // underline
    b.U8(0);  // family
    b.U8(0);  // character set
    b.U8(0);
    std::string body = b.data;
    body += String8(u"Arial");
    return body;
}

// The body is 20 bytes: font, format and type fields (6), alignment, rotation, indent and
// attribute flags (4), two 32-bit border words (8) and the pattern colours (2).
std::string XfBody(std::uint16_t font, std::uint16_t format, bool styleXf, bool wrap) {
    Bytes b;
    b.U16(font);
    b.U16(format);
    // Locked; a style XF has the style bit and parent 0xFFF, a cell XF the parent style 0.
    b.U16(styleXf ? 0xFFF5 : 0x0001);
    b.U8(static_cast<std::uint8_t>(0x20 | (wrap ? 0x08 : 0x00))); // bottom aligned, wrap
    b.U8(0);                                                      // rotation
    b.U8(0);                                                      // indent
    b.U8(styleXf ? 0x00 : 0xFC);                                  // attributes set here
    b.U32(0);                                                     // borders
    b.U32(0);                                                     // border colours, no fill
    b.U16(0x20C0);                                                // pattern colours 64, 65
    return b.data;
}

std::string FormatBody(std::uint16_t index, const std::u16string& code) {
    Bytes b;
    b.U16(index);
    return b.data + String16(code);
}

// Writes the shared string table in SST and CONTINUE records, splitting a long string between
// records with the flags byte repeated, and the EXTSST index of every dsst-th string.
void WriteSst(std::string& out, const std::vector<std::u16string>& strings, std::uint32_t uses) {
    // dsst is strings.size() / 128 + 1, but never less than 8: 2000 strings give 16, so 125 index
    // entries, while 500 strings give 5, raised to 8.
    std::uint16_t dsst = static_cast<std::uint16_t>(std::max<size_t>(8, strings.size() / 128 + 1));
    Bytes ext;
    ext.U16(dsst);

    Bytes cur;
    // The SST body starts with the total number of references, counted by Intern, then the number
    // of unique strings.
    cur.U32(uses);
    cur.U32(static_cast<std::uint32_t>(strings.size()));
    std::uint16_t recordId = kSst;
    // Only the first record written is an SST; every later one is a CONTINUE.
    auto flush = [&]() {
        Record(out, recordId, cur.data);
        cur.data.clear();
        recordId = kContinue;
    };
    for (size_t i = 0; i < strings.size(); ++i) {
        const std::u16string& s = strings[i];
        // Three header bytes plus the first character must fit in the current record, so a
        // string's header never ends a record on its own; an empty string needs only the three.
        size_t needed = 3 + (s.empty() ? 0 : 2);
        if (kMaxRecordData - cur.data.size() < needed) {
            flush();
        }
        if (i % dsst == 0) {
            // The first field is the string's absolute position in the stream (its record's 4-byte
            // header is not yet in out), the second its offset within that record counting the
            // header; after a flush just above, the offset is 4.
            ext.U32(static_cast<std::uint32_t>(out.size() + 4 + cur.data.size()));
            ext.U16(static_cast<std::uint16_t>(4 + cur.data.size()));
            ext.U16(0);
        }
        cur.U16(static_cast<std::uint16_t>(s.size()));
        cur.U8(0x01);
        size_t done = 0;
        while (done < s.size()) {
            // Room is counted in whole characters; with one byte left it is 0, and the string
            // continues in a CONTINUE record. Example: a 5000-character string at the start of an
            // SST gets (8224 - 11) / 2 = 4106 characters there and the other 894 after the next
            // flags byte.
            size_t room = (kMaxRecordData - cur.data.size()) / 2;
            if (room == 0) {
                flush();
                cur.U8(0x01); // the continued part is UTF-16 too
                continue;
            }
            size_t n = std::min(room, s.size() - done);
            for (size_t k = 0; k < n; ++k) {
                cur.U16(static_cast<std::uint16_t>(s[done + k]));
            }
            done += n;
        }
    }
    // The last part is always written, so even an empty list gives an SST with its 8-byte counts.
    flush();
    Record(out, kExtSst, ext.data);
}

// The limit counts UTF-16 code units.
std::u16string Truncated(std::u16string s, size_t max) {
    if (s.size() > max) {
        s.resize(max);
    }
    return s;
}

} // namespace

// An undecodable byte becomes U+FFFD and decoding moves on by one byte. A code point above U+FFFF
// becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and
// 0xDC00 + 0x200 = 0xDE00.
std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto ch = DecodeUtf8At(utf8, i);
        if (!ch) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        char32_t cp = ch->code;
        size_t len = ch->length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

// A column out of range is ignored. Columns skipped on the way hold -1 and get no COLINFO record,
// and widths are clamped to 0..65280, so 300 * 256 becomes 255 * 256.
void Sheet::SetColumnWidth(int column, int width256) {
    if (column < 0 || column >= kMaxColumns) {
        return;
    }
    if (widths_.size() <= static_cast<size_t>(column)) {
        widths_.resize(static_cast<size_t>(column) + 1, -1);
    }
    widths_[static_cast<size_t>(column)] = std::clamp(width256, 0, 255 * 256);
}

// Each row stays sorted by column with no duplicates: a second value for the same cell replaces
// the first. Rows skipped on the way are created empty, and a row out of range drops the cell.
void Sheet::Put(int row, Cell cell) {
    if (row < 0 || row >= kMaxRows) {
        return;
    }
    if (rows_.size() <= static_cast<size_t>(row)) {
        rows_.resize(static_cast<size_t>(row) + 1);
    }
    auto& cells = rows_[static_cast<size_t>(row)];
    auto it = std::lower_bound(cells.begin(), cells.end(), cell.column,
                               [](const Cell& c, std::uint16_t col) { return c.column < col; });
    if (it != cells.end() && it->column == cell.column) {
        *it = cell;
    } else {
        cells.insert(it, cell);
    }
}

// The row is checked by Put; the column is checked here because it is narrowed to 16 bits.
void Sheet::SetNumber(int row, int column, double value, CellStyle style) {
    if (column < 0 || column >= kMaxColumns) {
        return;
    }
    Put(row, Cell{static_cast<std::uint16_t>(column), Kind::Number, style, 0, value});
}

void Sheet::SetText(int row, int column, std::string_view utf8, CellStyle style) {
    // The row is checked here as well, before Intern, so text for a dropped cell neither enters
    // the shared strings nor counts as a use.
    if (column < 0 || column >= kMaxColumns || row < 0 || row >= kMaxRows) {
        return;
    }
    // A cell holds at most 32767 characters.
    std::uint32_t index = book_->Intern(Truncated(Utf16(utf8), 32767));
    Put(row, Cell{static_cast<std::uint16_t>(column), Kind::Text, style, index, 0});
}

// Sheets are held by unique_ptr, so a returned reference stays valid when more sheets are added
// later.
Sheet& Workbook::AddSheet(std::string_view utf8Name) {
    sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(this, std::string(utf8Name))));
    return *sheets_.back();
}

// Every call counts as a use, repeats included, while the index follows first appearance: "a",
// "b", "a" give indices 0, 1, 0, three uses and two unique strings.
std::uint32_t Workbook::Intern(std::u16string text) {
    ++stringUses_;
    auto it = stringIndex_.find(text);
    if (it != stringIndex_.end()) {
        return it->second;
    }
    auto index = static_cast<std::uint32_t>(strings_.size());
    stringIndex_.emplace(text, index);
    strings_.push_back(std::move(text));
    return index;
}

std::string Workbook::WorkbookStream() const {
    std::string out;
    Record(out, kBof, BofBody(0x0005));
    {
        Bytes b;
        b.U16(1200); // UTF-16
        Record(out, kCodePage, b.data);
    }
    {
        Bytes b;
        b.U16(0);
        b.U16(0);
        b.U16(0x25BC);
        b.U16(0x1572);
        b.U16(0x0038);
        b.U16(0); // active sheet
        b.U16(0); // first visible tab
        b.U16(1); // selected tabs
        b.U16(0x0258);
        Record(out, kWindow1, b.data);
    }
    {
        Bytes b;
        b.U16(0); // 1900 date system
        Record(out, kDateMode, b.data);
    }
    // Fonts 0-3 regular (index 4 is never used by Excel), font 5 bold.
    for (int i = 0; i < 4; ++i) {
        Record(out, kFont, FontBody(false));
    }
    Record(out, kFont, FontBody(true));
    Record(out, kFormat, FormatBody(kFormatAmount, u"#,##0.00"));
    Record(out, kFormat, FormatBody(kFormatDate, u"dd.mm.yyyy"));
    Record(out, kFormat, FormatBody(kFormatDateTime, u"dd.mm.yyyy hh:mm:ss"));
    Record(out, kFormat, FormatBody(kFormatTime, u"hh:mm:ss"));
    // The 15 style XFs fill indices 0 to 14, so the cell XFs that follow start at 15, as XfOf
    // expects.
    for (int i = 0; i < 15; ++i) {
        Record(out, kXf, XfBody(0, 0, true, false));
    }
    Record(out, kXf, XfBody(0, 0, false, false));               // 15 general
    Record(out, kXf, XfBody(5, 0, false, false));               // 16 header
    Record(out, kXf, XfBody(0, kFormatAmount, false, false));   // 17 amount
    Record(out, kXf, XfBody(0, kFormatDate, false, false));     // 18 date
    Record(out, kXf, XfBody(0, kFormatDateTime, false, false)); // 19 date and time
    Record(out, kXf, XfBody(0, kFormatTime, false, false));     // 20 time
    Record(out, kXf, XfBody(0, 0, false, true));                // 21 wrapped text
    {
        Bytes b;
        b.U16(0x8000); // built-in style of XF 0
        b.U8(0);       // Normal
        b.U8(0xFF);
        Record(out, kStyle, b.data);
    }
    std::vector<size_t> sheetOffsets;
    std::vector<std::u16string> names;
    for (size_t i = 0; i < sheets_.size(); ++i) {
        std::u16string name = Truncated(Utf16(sheets_[i]->name_), 31);
        // An empty name becomes "Sheet" plus the sheet's 1-based position, such as "Sheet2".
        if (name.empty()) {
            name = u"Sheet" + Utf16(std::to_string(i + 1));
        }
        Bytes b;
        b.U32(0); // stream position of the sheet's BOF, patched below
        b.U8(0);  // visible
        b.U8(0);  // worksheet
        // Saves the position of the offset field itself: past the 4-byte record header, which
        // Record writes just below.
        sheetOffsets.push_back(out.size() + 4);
        Record(out, kBoundSheet, b.data + String8(name));
    }
    // All texts are interned when cells are set, so the table is complete here and every LABELSST
    // index written later is valid.
    WriteSst(out, strings_, stringUses_);
    Record(out, kEof, {});

    for (size_t i = 0; i < sheets_.size(); ++i) {
        const Sheet& sheet = *sheets_[i];
        // The sheet's BOF starts at the current end of the stream, and that position goes into its
        // BOUNDSHEET.
        PatchU32(out, sheetOffsets[i], static_cast<std::uint32_t>(out.size()));
        Record(out, kBof, BofBody(0x0010));
        {
            // The row vector is scanned and each row's last cell gives its largest column: cells
            // at (0,0) and (4,2) give rows 0 up to 5 and columns 0 up to 3 (end values exclusive);
            // a sheet with no cells gives zeros.
            std::uint32_t lastRow = 0;
            std::uint16_t lastColumn = 0;
            bool any = false;
            for (size_t r = 0; r < sheet.rows_.size(); ++r) {
                if (!sheet.rows_[r].empty()) {
                    any = true;
                    lastRow = static_cast<std::uint32_t>(r);
                    lastColumn = std::max(lastColumn, sheet.rows_[r].back().column);
                }
            }
            Bytes b;
            b.U32(0);
            b.U32(any ? lastRow + 1 : 0);
            b.U16(0);
            b.U16(static_cast<std::uint16_t>(any ? lastColumn + 1 : 0));
            b.U16(0);
            Record(out, kDimensions, b.data);
        }
        for (size_t c = 0; c < sheet.widths_.size(); ++c) {
            if (sheet.widths_[c] < 0) {
                continue;
            }
            Bytes b;
            b.U16(static_cast<std::uint16_t>(c));
            b.U16(static_cast<std::uint16_t>(c));
            b.U16(static_cast<std::uint16_t>(sheet.widths_[c]));
            // Each COLINFO covers one column and names the default cell XF 15.
            b.U16(15);
            b.U16(0);
            b.U16(0);
            Record(out, kColInfo, b.data);
        }
        for (size_t r = 0; r < sheet.rows_.size(); ++r) {
            for (const Sheet::Cell& cell : sheet.rows_[r]) {
                Bytes b;
                b.U16(static_cast<std::uint16_t>(r));
                b.U16(cell.column);
                b.U16(XfOf(cell.style));
                // A NUMBER record carries the 8-byte double after row, column and XF; a LABELSST
                // record carries the 32-bit index into the shared strings.
                if (cell.kind == Sheet::Kind::Number) {
                    b.F64(cell.number);
                    Record(out, kNumber, b.data);
                } else {
                    b.U32(cell.sst);
                    Record(out, kLabelSst, b.data);
                }
            }
        }
        {
            Bytes b;
            b.U16(i == 0 ? 0x06B6 : 0x00B6); // grid, headers, zeros; the first sheet selected
            b.U16(0);
            b.U16(0);
            b.U16(0x40);
            b.U16(0);
            b.U16(0);
            b.U16(0);
            b.U32(0);
            Record(out, kWindow2, b.data);
        }
        Record(out, kEof, {});
    }
    return out;
}

std::string Workbook::Serialize() const {
    std::string stream = WorkbookStream();
    // Streams under 4096 bytes would belong in the mini stream; padding keeps one layout.
    if (stream.size() < 4096) {
        stream.resize(4096, '\0');
    }
    return CompoundFile(u"Workbook", std::move(stream));
}

// error may be null. An existing file is truncated, and the stream state is checked again after
// close so that a failed write or flush is reported.
bool Workbook::Save(const std::string& path, std::string* error) const {
    std::string bytes = Serialize();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        if (error) {
            *error = "cannot open " + path + " for writing";
        }
        return false;
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        if (error) {
            *error = "cannot write " + path;
        }
        return false;
    }
    return true;
}

// The file is laid out as a 512-byte header, then the FAT sectors, the DIFAT sectors, the stream's
// sectors and one directory sector. Sector numbers count from after the header, and the stream is
// padded to whole sectors while its directory entry keeps the unpadded size.
std::string CompoundFile(const std::u16string& streamName, std::string stream) {
    constexpr size_t kSector = 512;
    constexpr std::uint32_t kFree = 0xFFFFFFFF;
    constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
    constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
    constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
    constexpr size_t kEntriesPerSector = kSector / 4;

    const auto streamSize = static_cast<std::uint32_t>(stream.size());
    size_t streamSectors = (stream.size() + kSector - 1) / kSector;
    stream.resize(streamSectors * kSector, '\0');
    // FAT sectors cover themselves, the DIFAT sectors, the stream and one directory sector;
    // the header lists 109 FAT sectors, each DIFAT sector 127 more.
    size_t fatSectors = 1;
    size_t difatSectors = 0;
    // The FAT and DIFAT sectors must also be covered by the FAT, so both counts are raised until
    // they stop changing. Example: 200 stream sectors give 1 + 200 + 1 = 202 sectors and 2 FAT
    // sectors; then 2 + 200 + 1 = 203 still needs 2, so the loop stops.
    for (;;) {
        size_t total = fatSectors + difatSectors + streamSectors + 1;
        size_t neededFat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
        // 110 FAT sectors give (1 + 126) / 127 = 1 DIFAT sector.
        size_t neededDifat = neededFat > 109 ? (neededFat - 109 + 126) / 127 : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors) {
            break;
        }
        fatSectors = std::max(fatSectors, neededFat);
        difatSectors = std::max(difatSectors, neededDifat);
    }
    const auto firstDifat = static_cast<std::uint32_t>(fatSectors);
    const auto firstStream = static_cast<std::uint32_t>(fatSectors + difatSectors);
    const auto dirSector = static_cast<std::uint32_t>(firstStream + streamSectors);

    // Entries beyond the used sectors stay free; the stream is chained through consecutive
    // sectors, and the directory is a chain of one sector.
    std::vector<std::uint32_t> fat(fatSectors * kEntriesPerSector, kFree);
    for (size_t i = 0; i < fatSectors; ++i) {
        fat[i] = kFatSector;
    }
    for (size_t i = 0; i < difatSectors; ++i) {
        fat[firstDifat + i] = kDifatSector;
    }
    for (size_t i = 0; i < streamSectors; ++i) {
        fat[firstStream + i] =
            i + 1 < streamSectors ? static_cast<std::uint32_t>(firstStream + i + 1) : kEndOfChain;
    }
    fat[dirSector] = kEndOfChain;

    // The header is 76 bytes of fields followed by 109 four-byte FAT sector numbers: 76 + 436 =
    // 512, exactly one sector.
    Bytes header;
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (unsigned char c : signature) {
        header.U8(c);
    }
    for (int i = 0; i < 16; ++i) {
        header.U8(0); // class id
    }
    header.U16(0x003E);
    header.U16(0x0003);
    header.U16(0xFFFE);
    header.U16(9); // 512-byte sectors
    header.U16(6); // 64-byte mini sectors
    for (int i = 0; i < 6; ++i) {
        header.U8(0);
    }
    header.U32(0); // directory sectors (version 3: 0)
    header.U32(static_cast<std::uint32_t>(fatSectors));
    header.U32(dirSector);
    header.U32(0);    // transaction signature
    header.U32(4096); // mini stream cutoff
    // No mini stream is written, so the mini FAT has no start sector and a count of 0; this relies
    // on the padding in Serialize.
    header.U32(kEndOfChain);
    header.U32(0);
    header.U32(difatSectors > 0 ? firstDifat : kEndOfChain);
    header.U32(static_cast<std::uint32_t>(difatSectors));
    for (size_t i = 0; i < 109; ++i) {
        // FAT sectors occupy sectors 0 up to fatSectors - 1, so their numbers are their positions.
        header.U32(i < fatSectors ? static_cast<std::uint32_t>(i) : kFree);
    }

    std::string out = header.data;
    out.reserve(kSector * (1 + fatSectors + difatSectors + streamSectors + 1));
    {
        Bytes fatBytes;
        for (std::uint32_t v : fat) {
            fatBytes.U32(v);
        }
        out += fatBytes.data;
    }
    for (size_t d = 0; d < difatSectors; ++d) {
        Bytes b;
        // Each DIFAT sector lists 127 more FAT sector numbers after the 109 in the header, and its
        // last word links to the next DIFAT sector.
        for (size_t k = 0; k < 127; ++k) {
            size_t fatIndex = 109 + d * 127 + k;
            b.U32(fatIndex < fatSectors ? static_cast<std::uint32_t>(fatIndex) : kFree);
        }
        b.U32(d + 1 < difatSectors ? static_cast<std::uint32_t>(firstDifat + d + 1) : kEndOfChain);
        out += b.data;
    }
    out += stream;

    // Each entry is 128 bytes: a 64-byte name, its byte length including the terminator
    // ("Workbook" gives 18), type, colour, three links, 36 bytes of class id, state bits and
    // times, then start sector, size and a zero word.
    auto entry = [](const std::u16string& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                    std::uint32_t size) {
        Bytes b;
        for (size_t i = 0; i < 32; ++i) {
            b.U16(i < name.size() ? static_cast<std::uint16_t>(name[i]) : 0);
        }
        b.U16(type == 0 ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
        b.U8(type);
        b.U8(type == 0 ? 0 : 1); // black
        b.U32(0xFFFFFFFF);       // left sibling
        b.U32(0xFFFFFFFF);       // right sibling
        b.U32(child);
        for (int i = 0; i < 16 + 4 + 16; ++i) {
            b.U8(0); // class id, state bits, times
        }
        b.U32(start);
        b.U32(size);
        b.U32(0);
        return b.data;
    };
    // The root entry's child is entry 1, the stream; with no mini stream, its start is
    // end-of-chain and its size 0.
    out += entry(u"Root Entry", 5, 1, kEndOfChain, 0);
    // The name is cut to 31 characters so that the terminator still fits in the 32 slots.
    out += entry(streamName.substr(0, 31), 2, 0xFFFFFFFF, firstStream, streamSize);
    // The two empty entries fill the directory sector: 4 entries of 128 bytes make 512.
    out += entry(u"", 0, 0xFFFFFFFF, 0, 0);
    out += entry(u"", 0, 0xFFFFFFFF, 0, 0);
    return out;
}

} // namespace xls
