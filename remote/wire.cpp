/*
 * Converts the values of remote method calls to and from JSON text. EncodeCall and DecodeCall
 * carry a "_parameters" array holding a method's in parameters. EncodeAnswer and DecodeAnswer
 * carry a "result" array holding its out parameters and then its result. EncodeError and
 * DecodeErrorText carry an "error" text. Writing goes through AppendValue, which picks a form for
 * each ValueKind: plain JSON scalars, records as "type"/"id"/"fields" with "ref" for repeats,
 * tables as "columns" plus "rows", and streams as Base64. Reading parses the whole text into a
 * Document and walks it with ReadValue, which mirrors those forms; tables and answers first try
 * the scanners from answerscan.h and use the tree only when a scanner yields nothing. Format
 * problems are raised as WireFormatError through Fail, and the parameter, field, row or column is
 * prefixed to the message on the way out.
 */
#include "remote/wire.h"

#include "remote/answerscan.h"

#include "common/codec.h"
#include "common/dates.h"
#include "common/utf8.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace {

namespace dom = simdjson::dom;

// Every format error passes through here; because it is [[noreturn]], switch cases that end in
// Fail need no return or break after it.
[[noreturn]] void Fail(const std::string& text) {
    throw WireFormatError(text);
}

// Texts up to this size are parsed with the thread's own parser, whose buffers are reused from
// call to call; larger ones get a parser of their own that frees its buffers afterwards, so that
// one big answer does not keep a thread's memory high.
constexpr size_t kReusedParserLimit = 32 * 1024 * 1024;

// Each thread has one parser, so parses on different threads never share buffers. A later parse on
// the same thread reuses those buffers, so only one Document built on this parser can be read at a
// time per thread.
dom::parser& ThreadParser() {
    thread_local dom::parser parser;
    return parser;
}

// A parsed JSON text; its elements live as long as the document.
class Document {
public:
    // A parse error is stored rather than thrown, so DecodeErrorText can test Failed() without
    // catching. For example, a 40 MB text is above the 32 MiB limit and gets its own parser, which
    // is freed together with the Document.
    explicit Document(const std::string& json) {
        dom::parser* parser = &ThreadParser();
        if (json.size() > kReusedParserLimit) {
            parser = &own_.emplace();
        }
        error_ = parser->parse(json).get(root_);
    }
    bool Failed() const { return error_ != simdjson::SUCCESS; }
    // Turns the stored parse error into a WireFormatError the first time the tree is needed.
    dom::element Root() const {
        if (Failed()) {
            Fail(std::string("malformed JSON: ") + simdjson::error_message(error_));
        }
        return root_;
    }

private:
    // Stays empty unless the text is larger than kReusedParserLimit.
    std::optional<dom::parser> own_;
    dom::element root_;
    simdjson::error_code error_ = simdjson::SUCCESS;
};

// Gives a name for error messages only; both integer kinds read as "an integer", so a message does
// not reveal how simdjson stored the number.
std::string_view JsonKindName(dom::element e) {
    switch (e.type()) {
    case dom::element_type::ARRAY:
        return "an array";
    case dom::element_type::OBJECT:
        return "an object";
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
        return "an integer";
    case dom::element_type::DOUBLE:
        return "a number with a fraction";
    case dom::element_type::STRING:
        return "a string";
    case dom::element_type::BOOL:
        return "a Boolean";
    case dom::element_type::NULL_VALUE:
        return "null";
    }
    return "a value";
}

[[noreturn]] void FailKind(std::string_view expected, dom::element e) {
    // For example, FailKind("a string", e) with e holding 5 throws "expected a string, got an
    // integer".
    Fail("expected " + std::string(expected) + ", got " + std::string(JsonKindName(e)));
}

// ---------------------------------------------------------------------------------------------
// Writing

void AppendInt(std::string& out, std::int64_t value) {
    // Twenty-four chars hold any int64, which is at most 19 digits plus a sign. to_chars writes no
    // terminator, so res.ptr marks where the digits end.
    std::array<char, 24> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), res.ptr);
}

void AppendDouble(std::string& out, double value) {
    // JSON has no spelling for NaN or infinity, so such a value stops the whole encoding instead
    // of producing invalid text.
    if (!std::isfinite(value)) {
        Fail("a number that is not finite cannot travel");
    }
    std::array<char, 32> buf{};
    // to_chars with no format writes the shortest text that reads back to the same double, for
    // example 0.1 as "0.1"; 32 chars are enough for any double.
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), res.ptr);
}

// Expects a value from 0 to 99 and always writes two digits, so 7 becomes "07".
void AppendTwo(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

bool AppendDateDigits(std::string& out, double dayNumber) {
    CivilDate d = DateOfDayNumber(dayNumber);
    // Only years that fit in four digits are written; for any other year the function returns
    // false so that the caller writes null instead. Year 987 is written as the pairs 09 and 87,
    // which gives "0987".
    if (d.year < 0 || d.year > 9999) {
        return false;
    }
    AppendTwo(out, d.year / 100);
    AppendTwo(out, d.year % 100);
    out += '-';
    AppendTwo(out, d.month);
    out += '-';
    AppendTwo(out, d.day);
    return true;
}

// Expects 0 to 86399 seconds. For example, 3725 gives 01:02:05.
void AppendTimeDigits(std::string& out, long long seconds) {
    AppendTwo(out, static_cast<int>(seconds / 3600));
    out += ':';
    AppendTwo(out, static_cast<int>(seconds / 60 % 60));
    out += ':';
    AppendTwo(out, static_cast<int>(seconds % 60));
}

// A day number holds whole days in its integer part and the time of day in its fraction. floor
// keeps the fraction in [0, 1) even for negative day numbers. For example, x.5 gives 43200. A
// fraction just below 1 can round to 86400, and each caller handles that case.
long long SecondsOfDay(double dayNumber) {
    double fraction = dayNumber - std::floor(dayNumber);
    return std::llround(fraction * 86400.0);
}

// Writes a date, time or date-time cell as a quoted ISO-style text, or writes null when the value
// is not finite.
void AppendDateCell(std::string& out, FieldType type, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    size_t start = out.size();
    out += '"';
    bool ok = true;
    if (type == FieldType::Date) {
        ok = AppendDateDigits(out, value);
    } else if (type == FieldType::Time) {
        // A time cannot show 24:00:00, so a rounded 86400 is clamped to 23:59:59.
        AppendTimeDigits(out, std::min(SecondsOfDay(value), 86399LL));
    } else {
        double whole = std::floor(value);
        long long seconds = SecondsOfDay(value);
        // A date-time carries a rounded 86400 into the next day. For example, a fraction of
        // 0.999999 rounds to 86400 and is written as the next date at 00:00:00.
        if (seconds >= 86400) {
            whole += 1;
            seconds = 0;
        }
        ok = AppendDateDigits(out, whole);
        out += 'T';
        AppendTimeDigits(out, seconds);
    }
    // The opening quote and any digits are already written at this point, so the text is cut back
    // to start before writing null.
    if (!ok) {
        out.resize(start);
        out += "null";
        return;
    }
    out += '"';
}

void AppendEscapedByte(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
}

// Writes valid UTF-8 text as a JSON string literal.
void AppendEscaped(std::string& out, std::string_view text) {
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        // The bytes from run up to i need no escape and are copied in one append rather than one
        // byte at a time.
        out.append(text.data() + run, i - run);
        AppendEscapedByte(out, c);
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// Writes records, numbering them from 1 in the order met; a record met again becomes a "ref".
class ObjectWriter : public FieldVisitor {
public:
    // The id map lives in the writer, and AppendValue builds a new writer for each Object value,
    // so ids start at 1 in every encoded value.
    explicit ObjectWriter(std::string& out) : out_(out) {}

    // If the same record is met twice in a list, the first copy is written in full as
    // {"type":…,"id":1,"fields":{…}} and the second as {"type":…,"ref":1}. The type is written
    // before the id lookup so that every ref carries the type too, and the reader compares it.
    void Write(WireObject* object) {
        if (object == nullptr) {
            out_ += "null";
            return;
        }
        out_ += "{\"type\":";
        AppendJsonString(out_, object->WireType());
        auto known = ids_.find(object);
        if (known != ids_.end()) {
            out_ += ",\"ref\":";
            AppendInt(out_, known->second);
            out_ += '}';
            return;
        }
        // The id is recorded before the fields are visited, so a record that can be reached from
        // its own fields is written as a ref instead of recursing without end.
        int id = static_cast<int>(ids_.size()) + 1;
        ids_.emplace(object, id);
        out_ += ",\"id\":";
        AppendInt(out_, id);
        out_ += ",\"fields\":{";
        // A nested Write happens in the middle of the outer record's field list. Saving and
        // restoring first_ lets the inner record start without a comma, and lets the outer
        // record's next key still get its comma.
        bool outerFirst = first_;
        first_ = true;
        object->VisitFields(*this);
        first_ = outerFirst;
        out_ += "}}";
    }

    // Each overload writes the key and then the value. The parameters are non-const references
    // because the same FieldVisitor interface is used for reading.
    void Field(std::string_view name, std::string& value) override {
        Key(name);
        AppendJsonString(out_, value);
    }
    void Field(std::string_view name, std::int32_t& value) override {
        Key(name);
        AppendInt(out_, value);
    }
    void Field(std::string_view name, double& value) override {
        Key(name);
        AppendDouble(out_, value);
    }
    void Field(std::string_view name, bool& value) override {
        Key(name);
        out_ += value ? "true" : "false";
    }
    // Elements go through Write, so a null pointer in the list is written as null, and a record
    // that appears twice in the list becomes a ref.
    void Field(std::string_view name, std::vector<std::shared_ptr<TAcilisEkran>>& value) override {
        Key(name);
        out_ += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) {
                out_ += ',';
            }
            Write(value[i].get());
        }
        out_ += ']';
    }

private:
    // Writes a comma before every key except the first one of the current record.
    void Key(std::string_view name) {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
        AppendJsonString(out_, name);
        out_ += ':';
    }

    std::string& out_;
    // Keyed by address, so two distinct records with equal fields still get separate ids.
    std::unordered_map<const WireObject*, int> ids_;
    bool first_ = true;
};

// Writes a table as {"table":{"columns":[…],"rows":[[…],…]}}. A null packet is written as null.
// Each row is an array in column order.
void AppendTable(std::string& out, const DataPacket* packet) {
    if (packet == nullptr) {
        out += "null";
        return;
    }
    const DataPacket& p = *packet;
    // About the size of the JSON text, so that the answer does not grow by copying.
    out.reserve(out.size() + p.MemoryBytes() + p.RowCount() * p.ColumnCount() * 2 + 256);
    out += "{\"table\":{\"columns\":[";
    for (size_t c = 0; c < p.ColumnCount(); ++c) {
        const ColumnDef& def = p.Column(c);
        if (c > 0) {
            out += ',';
        }
        out += "{\"name\":";
        AppendJsonString(out, def.name);
        out += ",\"type\":\"";
        out += FieldTypeName(def.type);
        out += '"';
        // A size of zero or less is left out, and the reader then keeps ColumnDef's default size.
        if (def.size > 0) {
            out += ",\"size\":";
            AppendInt(out, def.size);
        }
        out += '}';
    }
    out += "],\"rows\":[";
    for (size_t r = 0; r < p.RowCount(); ++r) {
        out += r > 0 ? ",[" : "[";
        for (size_t c = 0; c < p.ColumnCount(); ++c) {
            if (c > 0) {
                out += ',';
            }
            if (p.IsNull(r, c)) {
                out += "null";
                continue;
            }
            FieldType type = p.Column(c).type;
            switch (type) {
            case FieldType::Integer:
            case FieldType::LargeInt:
                AppendInt(out, p.AsInt(r, c));
                break;
            case FieldType::Boolean:
                // A Boolean cell is stored as an integer, and any value other than zero is written
                // as true.
                out += p.AsInt(r, c) != 0 ? "true" : "false";
                break;
            case FieldType::Float:
            case FieldType::Currency:
            case FieldType::Bcd: {
                double d = p.AsDouble(r, c);
                // A non-finite number in a table becomes null, whereas AppendDouble would stop the
                // whole encoding on it.
                if (std::isfinite(d)) {
                    AppendDouble(out, d);
                } else {
                    out += "null";
                }
                break;
            }
            case FieldType::Date:
            case FieldType::Time:
            case FieldType::DateTime:
                AppendDateCell(out, type, p.AsDouble(r, c));
                break;
            case FieldType::String:
                AppendJsonString(out, p.StringView(r, c));
                break;
            // Blob bytes need not be UTF-8, so they travel as Base64 inside a JSON string.
            case FieldType::Blob:
                out += '"';
                out += Base64Encode(p.StringView(r, c));
                out += '"';
                break;
            }
        }
        out += ']';
    }
    out += "]}}";
}

// Accepts either integer alternative of the Value, so an Int64 parameter can be given an int32.
// Any other alternative fails and the message names kindName.
std::int64_t WholeOf(const Value& value, std::string_view kindName) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        return *i;
    }
    if (const auto* l = std::get_if<std::int64_t>(&value)) {
        return *l;
    }
    Fail("value is not of kind " + std::string(kindName));
}

// Checks that the Value holds an alternative that fits the declared kind, then writes it. A
// mismatch throws with a message that names the kind.
void AppendValue(std::string& out, ValueKind kind, const Value& value) {
    switch (kind) {
    case ValueKind::None:
        Fail("a method without result has no value to write");
    case ValueKind::Int32: {
        std::int64_t v = WholeOf(value, "Int32");
        // A value held as int64 must still fit in 32 bits. For example, 3000000000 fails here.
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            Fail("value out of the range of Int32");
        }
        AppendInt(out, v);
        return;
    }
    case ValueKind::Int64:
        AppendInt(out, WholeOf(value, "Int64"));
        return;
    case ValueKind::Double:
        if (const auto* d = std::get_if<double>(&value)) {
            AppendDouble(out, *d);
        } else {
            // A whole-number Value is accepted for a Double kind and is written without a
            // fraction, for example 2 as "2".
            AppendInt(out, WholeOf(value, "Double"));
        }
        return;
    case ValueKind::Bool:
        if (const auto* b = std::get_if<bool>(&value)) {
            out += *b ? "true" : "false";
            return;
        }
        Fail("value is not of kind Bool");
    case ValueKind::String:
        if (const auto* s = std::get_if<std::string>(&value)) {
            AppendJsonString(out, *s);
            return;
        }
        Fail("value is not of kind String");
    case ValueKind::Object:
        if (const auto* o = std::get_if<ObjectPtr>(&value)) {
            ObjectWriter(out).Write(o->get());
            return;
        }
        // An Object or table kind that holds monostate travels as null.
        if (std::holds_alternative<std::monostate>(value)) {
            out += "null";
            return;
        }
        Fail("value is not of kind Object");
    case ValueKind::Packet:
    case ValueKind::Reader:
        if (const auto* p = std::get_if<PacketPtr>(&value)) {
            AppendTable(out, p->get());
            return;
        }
        if (std::holds_alternative<std::monostate>(value)) {
            out += "null";
            return;
        }
        Fail("value is not a table");
    // A stream is written as {"stream":"<Base64>"}, and the reader expects exactly that member.
    case ValueKind::Stream:
        if (const auto* s = std::get_if<StreamBytes>(&value)) {
            out += "{\"stream\":\"";
            out += Base64Encode(s->bytes);
            out += "\"}";
            return;
        }
        Fail("value is not of kind Stream");
    }
    // Reached only when kind is a value outside the enumerators listed above.
    Fail("unknown value kind");
}

// ---------------------------------------------------------------------------------------------
// Reading

bool WholeNumber(dom::element e, std::int64_t& out) {
    // Accepts any JSON number that is a whole number within int64. For example, 5.0 gives 5, while
    // 5.5 fails. A value that is not a number returns false, so the caller can name the kind it
    // expected.
    switch (e.type()) {
    case dom::element_type::INT64:
        out = e.get_int64().value_unsafe();
        return true;
    case dom::element_type::UINT64: {
        std::uint64_t u = e.get_uint64().value_unsafe();
        // A uint64 from simdjson is above the int64 range whenever it is above int64 max, so
        // values from 2^63 upward fail.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            Fail("integer out of range");
        }
        out = static_cast<std::int64_t>(u);
        return true;
    }
    case dom::element_type::DOUBLE: {
        double d = e.get_double().value_unsafe();
        if (d != std::floor(d)) {
            Fail("expected an integer, got a number with a fraction");
        }
        // The bounds are -2^63 and 2^63. The upper bound is excluded because 2^63 does not fit in
        // int64, and the negated form also fails for NaN.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
            Fail("integer out of range");
        }
        out = static_cast<std::int64_t>(d);
        return true;
    }
    default:
        return false;
    }
}

// kindName only picks the wording of the kind error; it does not narrow the range.
std::int64_t ReadWhole(dom::element e, std::string_view kindName) {
    std::int64_t v = 0;
    if (!WholeNumber(e, v)) {
        FailKind(kindName == "Int32" ? "an Int32" : "an integer", e);
    }
    return v;
}

std::int32_t ReadInt32(dom::element e) {
    std::int64_t v = ReadWhole(e, "Int32");
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        Fail("integer out of the range of Int32");
    }
    return static_cast<std::int32_t>(v);
}

// Takes a number of any JSON kind as a double; a uint64 or int64 above 2^53 may lose its lowest
// digits.
bool NumberOf(dom::element e, double& out) {
    switch (e.type()) {
    case dom::element_type::INT64:
        out = static_cast<double>(e.get_int64().value_unsafe());
        return true;
    case dom::element_type::UINT64:
        out = static_cast<double>(e.get_uint64().value_unsafe());
        return true;
    case dom::element_type::DOUBLE:
        out = e.get_double().value_unsafe();
        return true;
    default:
        return false;
    }
}

double ReadDouble(dom::element e) {
    double d = 0;
    if (!NumberOf(e, d)) {
        FailKind("a number", e);
    }
    return d;
}

bool ReadBool(dom::element e) {
    if (e.type() != dom::element_type::BOOL) {
        FailKind("a Boolean", e);
    }
    return e.get_bool().value_unsafe();
}

// The view points into the Document's buffers, so callers that keep the text copy it into a
// std::string.
std::string_view ReadStringView(dom::element e) {
    if (e.type() != dom::element_type::STRING) {
        FailKind("a string", e);
    }
    return e.get_string().value_unsafe();
}

dom::object ReadObject(dom::element e, std::string_view what) {
    if (e.type() != dom::element_type::OBJECT) {
        FailKind(what, e);
    }
    return e.get_object().value_unsafe();
}

dom::array ReadArray(dom::element e, std::string_view what) {
    if (e.type() != dom::element_type::ARRAY) {
        FailKind(what, e);
    }
    return e.get_array().value_unsafe();
}

// A member of an object, or an element of type NULL_VALUE-less "missing" (returns false).
bool Member(dom::object object, std::string_view key, dom::element& out) {
    // at_key(...).get returns an error code, which is zero on success, so the negation means
    // "found". A member that is present with the value null counts as found, and callers check
    // is_null where null is allowed.
    return !object.at_key(key).get(out);
}

// Rethrows a decode failure from Base64Decode as a WireFormatError that carries the same text.
std::string Base64Bytes(std::string_view text) {
    try {
        return Base64Decode(text);
    } catch (const ConvertError& e) {
        Fail(e.what());
    }
}

// Ids met in one conversion, so that "ref" finds the record of its first occurrence.
struct ReadContext {
    // Maps each "id" to the record built for it. ReadValue makes a new context for each Object
    // value, so ids from different parameters never refer to each other.
    std::unordered_map<std::int64_t, ObjectPtr> ids;
};

// ObjectReader and ReadObjectValue call each other, so this declaration comes first.
ObjectPtr ReadObjectValue(dom::element e, ReadContext& context, std::string_view expectedType);

// Sets the fields of a new record by name from the "fields" member.
class ObjectReader : public FieldVisitor {
public:
    // fields_ is a view into the Document, so the reader must not outlive the parse.
    ObjectReader(dom::object fields, ReadContext& context) : fields_(fields), context_(context) {}

    // A field that is missing from "fields" leaves the record's own value as CreateWireObject made
    // it. A field of the wrong kind fails with a message such as "field count: expected an Int32,
    // got a string".
    void Field(std::string_view name, std::string& value) override {
        dom::element e;
        if (Find(name, e)) {
            value = std::string(Checked(name, [&] { return ReadStringView(e); }));
        }
    }
    void Field(std::string_view name, std::int32_t& value) override {
        dom::element e;
        if (Find(name, e)) {
            value = Checked(name, [&] { return ReadInt32(e); });
        }
    }
    void Field(std::string_view name, double& value) override {
        dom::element e;
        if (Find(name, e)) {
            value = Checked(name, [&] { return ReadDouble(e); });
        }
    }
    void Field(std::string_view name, bool& value) override {
        dom::element e;
        if (Find(name, e)) {
            value = Checked(name, [&] { return ReadBool(e); });
        }
    }
    // A missing member leaves the list untouched, while null clears it to an empty list. Each
    // element must be a record of type TAcilisEkran::kWireType or null, and the shared context
    // lets an element be a ref to a record met earlier anywhere in the same value.
    void Field(std::string_view name, std::vector<std::shared_ptr<TAcilisEkran>>& value) override {
        dom::element e;
        if (!Find(name, e)) {
            return;
        }
        value.clear();
        if (e.is_null()) {
            return;
        }
        dom::array items = Checked(name, [&] { return ReadArray(e, "an array"); });
        for (dom::element item : items) {
            ObjectPtr object = ReadObjectValue(item, context_, TAcilisEkran::kWireType);
            // static_pointer_cast is sound here because ReadObjectValue has already checked that
            // the type equals kWireType.
            value.push_back(std::static_pointer_cast<TAcilisEkran>(object));
        }
    }

private:
    bool Find(std::string_view name, dom::element& out) { return Member(fields_, name, out); }

    // Runs one read and prefixes the field name to any WireFormatError it throws; the return type
    // is the same as the read's.
    template <typename F> auto Checked(std::string_view name, F read) -> decltype(read()) {
        try {
            return read();
        } catch (const WireFormatError& e) {
            Fail("field " + std::string(name) + ": " + e.what());
        }
    }

    dom::object fields_;
    ReadContext& context_;
};

// Builds a record from {"type","id","fields"} or returns an earlier record for {"type","ref"}.
// JSON null gives a null pointer. An empty expectedType accepts any type that CreateWireObject
// knows.
ObjectPtr ReadObjectValue(dom::element e, ReadContext& context, std::string_view expectedType) {
    if (e.is_null()) {
        return nullptr;
    }
    dom::object object = ReadObject(e, "an object");
    dom::element typeElement;
    if (!Member(object, "type", typeElement) || !typeElement.is_string()) {
        Fail("an object without \"type\"");
    }
    std::string_view type = typeElement.get_string().value_unsafe();
    if (!expectedType.empty() && type != expectedType) {
        // The probe only chooses between two messages: an unknown type name, or a known type in
        // the wrong place.
        if (CreateWireObject(type) == nullptr) {
            Fail("unknown object type \"" + std::string(type) + "\"");
        }
        Fail("expected an object of type " + std::string(expectedType) + ", got " + std::string(type));
    }
    dom::element refElement;
    if (Member(object, "ref", refElement)) {
        std::int64_t ref = 0;
        if (!WholeNumber(refElement, ref)) {
            Fail("\"ref\" is not an integer");
        }
        // A ref can only name an id seen earlier in this value, because ids are added in document
        // order. A ref that comes before its id fails.
        auto found = context.ids.find(ref);
        if (found == context.ids.end()) {
            Fail("\"ref\" " + std::to_string(ref) + " names no earlier object");
        }
        // Both the ref and the record it names must carry the same type, so a ref cannot hand back
        // a record of another class.
        if (found->second->WireType() != type) {
            Fail("\"ref\" " + std::to_string(ref) + " names an object of another type");
        }
        return found->second;
    }
    ObjectPtr result = CreateWireObject(type);
    if (result == nullptr) {
        Fail("unknown object type \"" + std::string(type) + "\"");
    }
    dom::element idElement;
    // "id" is optional, so a record without one simply cannot be referred to. It is registered
    // before its fields are read, so a ref inside those fields that names the record itself
    // resolves to the record being built.
    if (Member(object, "id", idElement)) {
        std::int64_t id = 0;
        if (!WholeNumber(idElement, id)) {
            Fail("\"id\" is not an integer");
        }
        if (!context.ids.emplace(id, result).second) {
            Fail("\"id\" " + std::to_string(id) + " occurs twice");
        }
    }
    dom::element fieldsElement;
    if (!Member(object, "fields", fieldsElement)) {
        Fail("an object without \"fields\"");
    }
    ObjectReader reader(ReadObject(fieldsElement, "\"fields\" as an object"), context);
    result->VisitFields(reader);
    return result;
}

// The slower path that applies every conversion. Integer columns accept whole doubles, Boolean
// columns also accept whole numbers (any value other than zero becomes 1), and date columns take
// either a day number or a text. Null never reaches this function, because QuickCell handles it
// first.
void ReadCell(DataPacket& packet, size_t row, size_t col, FieldType type, dom::element e) {
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        packet.SetInt(row, col, ReadWhole(e, "integer"));
        return;
    case FieldType::Boolean:
        if (e.type() == dom::element_type::BOOL) {
            packet.SetInt(row, col, e.get_bool().value_unsafe() ? 1 : 0);
        } else {
            packet.SetInt(row, col, ReadWhole(e, "Boolean") != 0 ? 1 : 0);
        }
        return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        packet.SetDouble(row, col, ReadDouble(e));
        return;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        double d = 0;
        if (NumberOf(e, d)) {
            packet.SetDouble(row, col, d);
            return;
        }
        std::string_view text = ReadStringView(e);
        // The text has to match the column's own format; for example, a date-time text in a Date
        // column fails with "malformed …".
        bool ok = type == FieldType::Date   ? ParseWireDate(text, d)
                  : type == FieldType::Time ? ParseWireTime(text, d)
                                            : ParseWireDateTime(text, d);
        if (!ok) {
            Fail("malformed " + std::string(FieldTypeName(type)) + " \"" + std::string(text) + "\"");
        }
        packet.SetDouble(row, col, d);
        return;
    }
    case FieldType::String:
        packet.SetString(row, col, ReadStringView(e));
        return;
    case FieldType::Blob:
        packet.SetString(row, col, Base64Bytes(ReadStringView(e)));
        return;
    }
}

// The common cells of a large table, written straight into their column: null, a whole number
// in a whole-number column, a number in a number or date column, a string in a string column,
// a well-formed date text in a date column, a Boolean in a Boolean column. False for every
// other case, which ReadCell then reads with its conversions and its errors.
bool QuickCell(DataPacket& packet, const DataPacket::ColumnSink& sink, CellRoad road, size_t row, size_t col,
               dom::element e) {
    // Holds the day number parsed from a date text until it is stored below.
    double d = 0;
    switch (e.type()) {
    case dom::element_type::NULL_VALUE:
        return true; // the cell was made null
    case dom::element_type::INT64:
        // An integer goes to wholes in a whole-number column and to reals in a number or date
        // column. In a Boolean, Text or Blob column it falls back to ReadCell, which converts it
        // for Boolean and fails for the others. A UINT64 reaches the default case and also falls
        // back, so its range is checked there.
        if (road == CellRoad::Whole) {
            sink.wholes[row] = e.get_int64().value_unsafe();
            break;
        }
        if (road == CellRoad::Boolean || road == CellRoad::Text || road == CellRoad::Blob) {
            return false;
        }
        sink.reals[row] = static_cast<double>(e.get_int64().value_unsafe());
        break;
    case dom::element_type::DOUBLE:
        if (road == CellRoad::Whole || road == CellRoad::Boolean || road == CellRoad::Text ||
            road == CellRoad::Blob) {
            return false;
        }
        sink.reals[row] = e.get_double().value_unsafe();
        break;
    case dom::element_type::STRING:
        switch (road) {
        case CellRoad::Text:
            packet.PutText(row, col, e.get_string().value_unsafe());
            return true;
        case CellRoad::Date:
            // A date text that does not parse returns false instead of failing, so ReadCell reads
            // it again and reports the error with the text in the message.
            if (!ParseWireDate(e.get_string().value_unsafe(), d)) {
                return false;
            }
            break;
        case CellRoad::Time:
            if (!ParseWireTime(e.get_string().value_unsafe(), d)) {
                return false;
            }
            break;
        case CellRoad::DateTime:
            if (!ParseWireDateTime(e.get_string().value_unsafe(), d)) {
                return false;
            }
            break;
        default:
            return false;
        }
        sink.reals[row] = d;
        break;
    case dom::element_type::BOOL:
        if (road != CellRoad::Boolean) {
            return false;
        }
        sink.wholes[row] = e.get_bool().value_unsafe() ? 1 : 0;
        break;
    default:
        return false;
    }
    // Every path that wrote into wholes or reals ends here, marking the cell as no longer null.
    sink.nulls[row] = 0;
    return true;
}

// Reads a table from {"table":{"columns":[…],"rows":[…]}}. The column definitions come first and
// fix the row width; then every row is filled cell by cell. bodySize is the length of the whole
// JSON text and is used only to size text storage.
PacketPtr ReadTable(dom::element e, size_t bodySize) {
    if (e.is_null()) {
        return nullptr;
    }
    dom::object outer = ReadObject(e, "a table");
    dom::element tableElement;
    if (!Member(outer, "table", tableElement)) {
        Fail("expected a table, got an object without \"table\"");
    }
    dom::object table = ReadObject(tableElement, "\"table\" as an object");
    dom::element columnsElement, rowsElement;
    if (!Member(table, "columns", columnsElement) || !Member(table, "rows", rowsElement)) {
        Fail("a table needs \"columns\" and \"rows\"");
    }
    std::vector<ColumnDef> defs;
    for (dom::element c : ReadArray(columnsElement, "\"columns\" as an array")) {
        dom::object column = ReadObject(c, "a column as an object");
        dom::element name, type, size;
        if (!Member(column, "name", name) || !name.is_string() || !Member(column, "type", type) ||
            !type.is_string()) {
            Fail("a column needs a \"name\" and a \"type\"");
        }
        ColumnDef def;
        def.name = std::string(name.get_string().value_unsafe());
        std::string_view typeName = type.get_string().value_unsafe();
        if (!FieldTypeFromName(typeName, def.type)) {
            Fail("unknown column type \"" + std::string(typeName) + "\"");
        }
        // A missing or null "size" keeps ColumnDef's default size.
        if (Member(column, "size", size) && !size.is_null()) {
            std::int64_t s = ReadWhole(size, "size");
            if (s < 0 || s > std::numeric_limits<int>::max()) {
                Fail("column size out of range");
            }
            def.size = static_cast<int>(s);
        }
        defs.push_back(std::move(def));
    }
    auto packet = std::make_shared<DataPacket>(defs);
    std::vector<FieldType> types;
    types.reserve(defs.size());
    for (const auto& d : defs) {
        types.push_back(d.type);
    }
    dom::array rows = ReadArray(rowsElement, "\"rows\" as an array");
    size_t rowCount = rows.size();
    // All rows are added up front, so the sinks can be indexed by row number directly.
    packet->AppendRows(rowCount);
    // Text columns get room for their share of the body at once instead of growing by doubling.
    size_t textColumns = static_cast<size_t>(
        std::count_if(types.begin(), types.end(), [](FieldType t) { return IsTextType(t); }));
    if (textColumns > 0 && rowCount > 0) {
        // The body is split evenly across all columns plus one. For example, a 1,000,000-byte body
        // with 3 columns reserves 250,000 bytes in each text column.
        size_t share = bodySize / (types.size() + 1);
        for (size_t col = 0; col < types.size(); ++col) {
            if (IsTextType(types[col])) {
                packet->ReserveText(col, share);
            }
        }
    }
    std::vector<DataPacket::ColumnSink> sinks;
    std::vector<CellRoad> roads;
    for (size_t col = 0; col < types.size(); ++col) {
        sinks.push_back(packet->Sink(col));
        roads.push_back(RoadOf(types[col]));
    }
    size_t row = 0;
    for (dom::element rowElement : rows) {
        dom::array cells = ReadArray(rowElement, "a row as an array");
        size_t col = 0;
        for (dom::element cell : cells) {
            // This check comes before QuickCell indexes sinks[col], so an extra cell fails with a
            // message instead of indexing past the columns.
            if (col >= types.size()) {
                Fail("row " + std::to_string(row + 1) + " has more cells than the table has columns");
            }
            try {
                if (!QuickCell(*packet, sinks[col], roads[col], row, col, cell)) {
                    ReadCell(*packet, row, col, types[col], cell);
                }
            } catch (const ConvertError& err) {
                // Row numbers in messages count from 1, and the column is named by its definition.
                Fail("row " + std::to_string(row + 1) + ", column " + defs[col].name + ": " + err.what());
            }
            ++col;
        }
        if (col != types.size()) {
            Fail("row " + std::to_string(row + 1) + " has fewer cells than the table has columns");
        }
        ++row;
    }
    return packet;
}

// objectType is used only for Object values, and bodySize only for tables. None returns monostate
// without looking at e.
Value ReadValue(dom::element e, ValueKind kind, std::string_view objectType, size_t bodySize) {
    switch (kind) {
    case ValueKind::None:
        return std::monostate{};
    case ValueKind::Int32:
        return ReadInt32(e);
    case ValueKind::Int64:
        return ReadWhole(e, "Int64");
    case ValueKind::Double:
        return ReadDouble(e);
    case ValueKind::Bool:
        return ReadBool(e);
    case ValueKind::String:
        return std::string(ReadStringView(e));
    case ValueKind::Object: {
        ReadContext context;
        return ReadObjectValue(e, context, objectType);
    }
    case ValueKind::Packet:
    case ValueKind::Reader:
        return ReadTable(e, bodySize);
    case ValueKind::Stream: {
        dom::object object = ReadObject(e, "a stream");
        dom::element bytes;
        if (!Member(object, "stream", bytes)) {
            Fail("expected a stream, got an object without \"stream\"");
        }
        return StreamBytes{Base64Bytes(ReadStringView(bytes))};
    }
    }
    Fail("unknown value kind");
}

// The index counts in parameters only, so for params (a in, b out, c in), c is reported as
// "parameter 1 (c, …)".
std::string Describe(const ParamSpec& p, size_t index) {
    return "parameter " + std::to_string(index) + " (" + std::string(p.name) + ", " +
           std::string(ValueKindName(p.kind)) + ")";
}

} // namespace

// Writes text as a JSON string literal. Bytes from 0x80 up are only checked as UTF-8 and are
// copied unchanged. If any sequence is invalid, everything written for this string is discarded,
// and the SanitizeUtf8 form is escaped instead.
void AppendJsonString(std::string& out, std::string_view text) {
    // One pass that escapes and checks UTF-8 at once; text with an invalid sequence is mended
    // and written again.
    size_t start = out.size();
    out += '"';
    size_t run = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = bytes[i];
        if (c >= 0x80) {
            auto ch = DecodeUtf8At(text, i);
            if (!ch) {
                out.resize(start);
                AppendEscaped(out, SanitizeUtf8(text));
                return;
            }
            i += ch->length;
            continue;
        }
        if (c < 0x20 || c == '"' || c == '\\') {
            out.append(text.data() + run, i - run);
            AppendEscapedByte(out, c);
            run = i + 1;
        }
        ++i;
    }
    out.append(text.data() + run, n - run);
    out += '"';
}

std::string EncodeValue(ValueKind kind, const Value& value) {
    std::string out;
    AppendValue(out, kind, value);
    return out;
}

// For a table, ScanTable is tried first without building a tree; if it yields nothing, the full
// parse below reads the same text again.
Value DecodeValue(ValueKind kind, const std::string& json, std::string_view objectType) {
    if (kind == ValueKind::Packet || kind == ValueKind::Reader) {
        if (auto packet = ScanTable(json)) {
            return std::move(*packet);
        }
    }
    Document document(json);
    return ReadValue(document.Root(), kind, objectType, json.size());
}

// inputs holds only the in parameters, in declaration order. For params (a in, b out, c in),
// inputs[0] is a and inputs[1] is c, and they are written as [a,c]. The count check comes first,
// so inputs[i] stays in range.
std::string EncodeCall(const MethodSpec& method, const std::vector<Value>& inputs) {
    if (inputs.size() != method.InputCount()) {
        Fail("expected " + std::to_string(method.InputCount()) + " parameters, got " +
             std::to_string(inputs.size()));
    }
    std::string out = "{\"_parameters\":[";
    size_t i = 0;
    for (const auto& p : method.params) {
        if (p.out) {
            continue;
        }
        if (i > 0) {
            out += ',';
        }
        try {
            AppendValue(out, p.kind, inputs[i]);
        } catch (const WireFormatError& e) {
            Fail(Describe(p, i) + ": " + e.what());
        }
        ++i;
    }
    out += "]}";
    return out;
}

// Mirrors EncodeCall. The size check comes before the loop, so it never runs past the end of the
// array.
std::vector<Value> DecodeCall(const MethodSpec& method, const std::string& body) {
    Document document(body);
    dom::element root = document.Root();
    if (!root.is_object()) {
        Fail("the body must be a JSON object with \"_parameters\"");
    }
    dom::element paramsElement;
    if (!Member(root.get_object().value_unsafe(), "_parameters", paramsElement) ||
        !paramsElement.is_array()) {
        Fail("the body has no \"_parameters\" array");
    }
    dom::array params = paramsElement.get_array().value_unsafe();
    size_t expected = method.InputCount();
    if (params.size() != expected) {
        Fail("expected " + std::to_string(expected) + " parameters, got " + std::to_string(params.size()));
    }
    std::vector<Value> inputs;
    inputs.reserve(expected);
    auto it = params.begin();
    for (const auto& p : method.params) {
        if (p.out) {
            continue;
        }
        try {
            // The body size is passed on only so that tables can reserve text room.
            inputs.push_back(ReadValue(*it, p.kind, p.objectType, body.size()));
        } catch (const ConvertError& e) {
            Fail(Describe(p, inputs.size()) + ": " + e.what());
        }
        ++it;
    }
    return inputs;
}

std::string EncodeAnswer(const MethodSpec& method, const std::vector<Value>& outsAndResult) {
    // For example, a method with one out parameter and an Int32 result expects 2 values, which are
    // written as {"result":[out,result]}, with the result always last.
    size_t expected = method.OutCount() + (method.result != ValueKind::None ? 1 : 0);
    if (outsAndResult.size() != expected) {
        Fail(std::string(method.name) + " answers " + std::to_string(expected) + " values, not " +
             std::to_string(outsAndResult.size()));
    }
    std::string out = "{\"result\":[";
    size_t i = 0;
    for (const auto& p : method.params) {
        if (!p.out) {
            continue;
        }
        if (i > 0) {
            out += ',';
        }
        try {
            AppendValue(out, p.kind, outsAndResult[i]);
        } catch (const WireFormatError& e) {
            Fail("out " + Describe(p, i) + ": " + e.what());
        }
        ++i;
    }
    if (method.result != ValueKind::None) {
        if (i > 0) {
            out += ',';
        }
        try {
            AppendValue(out, method.result, outsAndResult[i]);
        } catch (const WireFormatError& e) {
            Fail("result: " + std::string(e.what()));
        }
    }
    out += "]}";
    return out;
}

std::vector<Value> DecodeAnswer(const MethodSpec& method, const std::string& body) {
    // ScansAnswer decides whether the direct scanner applies to this method; when the scan yields
    // nothing, the answer is parsed as a tree.
    if (ScansAnswer(method)) {
        if (auto values = ScanAnswer(method, body)) {
            return std::move(*values);
        }
    }
    return DecodeAnswerByTree(method, body);
}

std::vector<Value> DecodeAnswerByTree(const MethodSpec& method, const std::string& body) {
    Document document(body);
    dom::element root = document.Root();
    dom::element resultElement;
    if (!root.is_object() || !Member(root.get_object().value_unsafe(), "result", resultElement) ||
        !resultElement.is_array()) {
        Fail("the answer has no \"result\" array");
    }
    dom::array results = resultElement.get_array().value_unsafe();
    // Checked before the loop, so the iterator never runs past the end of the array; the outs are
    // read in declaration order and the result comes last.
    size_t expected = method.OutCount() + (method.result != ValueKind::None ? 1 : 0);
    if (results.size() != expected) {
        Fail(std::string(method.name) + " answered " + std::to_string(results.size()) + " values, not " +
             std::to_string(expected));
    }
    std::vector<Value> values;
    values.reserve(expected);
    auto it = results.begin();
    for (const auto& p : method.params) {
        if (!p.out) {
            continue;
        }
        try {
            values.push_back(ReadValue(*it, p.kind, p.objectType, body.size()));
        } catch (const ConvertError& e) {
            Fail("out " + Describe(p, values.size()) + ": " + e.what());
        }
        ++it;
    }
    if (method.result != ValueKind::None) {
        try {
            values.push_back(ReadValue(*it, method.result, method.resultType, body.size()));
        } catch (const ConvertError& e) {
            Fail("result: " + std::string(e.what()));
        }
    }
    return values;
}

std::string EncodeError(std::string_view text) {
    std::string out = "{\"error\":";
    AppendJsonString(out, text);
    out += '}';
    return out;
}

// Returns an empty string when the body is not JSON, not an object, or has no string "error".
// Failed() is tested first, so a malformed body never reaches the throw in Root().
std::string DecodeErrorText(const std::string& body) {
    Document document(body);
    if (document.Failed() || !document.Root().is_object()) {
        return {};
    }
    dom::element root = document.Root();
    dom::element text;
    if (!Member(root.get_object().value_unsafe(), "error", text) || !text.is_string()) {
        return {};
    }
    return std::string(text.get_string().value_unsafe());
}
