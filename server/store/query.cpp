/*
 * Runs SQL through SOCI with named parameters and copies results into DataPackets. Params keeps
 * name/value items and either binds them to a statement by name, or rewrites each ":name" through
 * one scanner, Substitute, into an SQL literal (Inline) or a libpq "$n" (Numbered). BoundQuery
 * registers one holder per requested column, chosen by storage class, then the parameters, and
 * prepares the statement as a one-time query. QueryPacket fetches row by row and copies each
 * holder into the packet, converting date texts to day numbers. The single-value helpers read the
 * first holder of the first row, and Execute reports the affected row count.
 */
#include "server/store/query.h"

#include "common/dates.h"

#include <algorithm>
#include <cstdio>
#include <deque>

// The header's template widens every integral type except bool to long long and routes it here;
// each Add fills only the value field its kind uses.
Params& Params::AddInteger(std::string name, long long value) {
    items_.push_back(Item{std::move(name), 0, value, 0, {}});
    return *this;
}

Params& Params::Add(std::string name, double value) {
    items_.push_back(Item{std::move(name), 1, 0, value, {}});
    return *this;
}

Params& Params::Add(std::string name, std::string value) {
    items_.push_back(Item{std::move(name), 2, 0, 0, std::move(value)});
    return *this;
}

// Items are copied, so `other` may go away afterwards; a name present in both sets is kept twice,
// and Substitute then uses the copy appended later.
Params& Params::Append(const Params& other) {
    for (const Item& item : other.items_) {
        items_.push_back(item);
    }
    return *this;
}

// soci::use binds by reference to the item's fields, so the statement reads them only when it
// runs; this object must stay alive and unchanged until then, which the query functions below
// ensure by holding their own Params for that span.
void Params::Bind(soci::statement& st) {
    for (Item& item : items_) {
        switch (item.kind) {
        case 0:
            st.exchange(soci::use(item.integer, item.name));
            break;
        case 1:
            st.exchange(soci::use(item.real, item.name));
            break;
        default:
            st.exchange(soci::use(item.text, item.name));
            break;
        }
    }
}

std::string Params::Substitute(std::string_view sql,
                               const std::function<std::string(const Item&)>& replace) const {
    std::string out;
    auto identifier = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (size_t i = 0; i < sql.size();) {
        // A parameter is ':' followed by identifier characters. In "x::bigint" the first ':' is
        // copied because ':' follows it; the second then reads "bigint" as a name and, with no
        // parameter of that name, is copied unchanged.
        if (sql[i] == ':' && i + 1 < sql.size() && identifier(sql[i + 1])) {
            size_t end = i + 1;
            while (end < sql.size() && identifier(sql[end])) {
                ++end;
            }
            std::string_view name = sql.substr(i + 1, end - i - 1);
            const Item* found = nullptr;
            // The loop does not stop at a match, so with duplicate names the last item added wins.
            for (const Item& item : items_) {
                if (item.name == name) {
                    found = &item;
                }
            }
            if (found == nullptr) {
                out.append(sql.substr(i, end - i));
            } else {
                out += replace(*found);
            }
            i = end;
        } else {
            out += sql[i++];
        }
    }
    return out;
}

namespace {

std::string RealText(double value) {
    char buf[64];
    // Seventeen significant digits are enough for any double to read back exactly, e.g. 0.1
    // becomes "0.10000000000000001".
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

} // namespace

std::string Params::Inline(std::string_view sql) const {
    return Substitute(sql, [](const Item& item) {
        if (item.kind == 0) {
            return std::to_string(item.integer);
        }
        if (item.kind == 1) {
            return RealText(item.real);
        }
        // Each quote is doubled inside single quotes: O'Brien becomes 'O''Brien'.
        std::string quoted = "'";
        for (char c : item.text) {
            quoted += c;
            if (c == '\'') {
                quoted += c;
            }
        }
        return quoted + "'";
    });
}

std::string Params::Numbered(std::string_view sql, std::vector<std::string>& values) const {
    values.clear();
    std::vector<const Item*> numbered;
    return Substitute(sql, [&](const Item& item) {
        // Numbers follow the order of first use in the SQL, not the order of adding: "a = :x OR b
        // = :y OR c = :x" becomes "$1 … $2 … $1" with values {x, y}; a parameter never named in
        // the SQL gets no number and no value.
        auto it = std::find(numbered.begin(), numbered.end(), &item);
        if (it == numbered.end()) {
            numbered.push_back(&item);
            values.push_back(item.kind == 0   ? std::to_string(item.integer)
                             : item.kind == 1 ? RealText(item.real)
                                              : item.text);
            it = numbered.end() - 1;
        }
        return "$" + std::to_string(it - numbered.begin() + 1);
    });
}

namespace {

// DayNumber columns are fetched as text and converted after each fetch.
enum class Storage { Integer, Real, Text, DayNumber };

Storage StorageOf(FieldType type) {
    if (IsDayNumberType(type)) {
        return Storage::DayNumber;
    }
    if (IsWholeNumberType(type)) {
        return Storage::Integer;
    }
    if (IsRealType(type)) {
        return Storage::Real;
    }
    return Storage::Text;
}

// Fetch target for one result column: only the field matching `storage` is bound, `ind` tells
// SOCI's NULL apart, and `type` picks the day-number parse.
struct Holder {
    Storage storage = Storage::Text;
    FieldType type = FieldType::String;
    long long integer = 0;
    double real = 0;
    std::string text;
    soci::indicator ind = soci::i_ok;
};

// One statement with its result columns bound to holders; fetches row by row.
class BoundQuery {
public:
    BoundQuery(soci::session& sql, std::string_view query, Params& params,
               const std::vector<ColumnDef>& columns)
        : st_(sql) {
        // Holders are all created before any is bound because into() keeps their addresses; deque
        // emplace_back never moves existing elements. into() calls follow column order, which must
        // match the select list.
        for (const ColumnDef& c : columns) {
            Holder& h = holders_.emplace_back();
            h.storage = StorageOf(c.type);
            h.type = c.type;
        }
        for (Holder& h : holders_) {
            switch (h.storage) {
            case Storage::Integer:
                st_.exchange(soci::into(h.integer, h.ind));
                break;
            case Storage::Real:
                st_.exchange(soci::into(h.real, h.ind));
                break;
            default:
                st_.exchange(soci::into(h.text, h.ind));
                break;
            }
        }
        // Result and parameter bindings are both registered before prepare, so define_and_bind can
        // attach them all.
        params.Bind(st_);
        st_.alloc();
        // Run once: PostgreSQL then parses, binds and runs it in one exchange, where a kept
        // statement costs two more (its preparing and its freeing).
        st_.prepare(std::string(query), soci::details::st_one_time_query);
        st_.define_and_bind();
    }
    // execute(true) runs the statement and fetches the first row into the holders, false when
    // there is none; Next fetches each following row.
    bool First() { return st_.execute(true); }
    bool Next() { return st_.fetch(); }
    std::deque<Holder>& Holders() { return holders_; }

private:
    soci::statement st_;
    std::deque<Holder> holders_;
};

} // namespace

bool IsDayNumberType(FieldType type) {
    return type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time;
}

// A Date column keeps only the first 10 characters, so a stored date-time text still reads as its
// date; a DateTime column parses a 10-character text as a date alone and cuts longer ones to 19
// characters, dropping fractions or a zone suffix.
bool DayNumberFromText(FieldType type, std::string_view text, double& day) {
    const std::string value(text);
    return type == FieldType::Date   ? ParseDateText(value.substr(0, 10), day)
           : type == FieldType::Time ? ParseTimeText(value, day)
           : value.size() == 10      ? ParseDateText(value, day)
                                     : ParseDateTimeText(value.substr(0, 19), day);
}

std::shared_ptr<DataPacket> EmptyPacket(std::vector<ColumnDef> columns) {
    return std::make_shared<DataPacket>(std::move(columns));
}

std::shared_ptr<DataPacket> QueryPacket(soci::session& sql, std::string_view query, Params params,
                                        std::vector<ColumnDef> columns) {
    // The column list is copied here because BoundQuery also reads it.
    auto packet = std::make_shared<DataPacket>(columns);
    BoundQuery q(sql, query, params, columns);
    if (!q.First()) {
        return packet;
    }
    do {
        // Every fetched row becomes one packet row; a NULL value leaves its cell unset, and so
        // does a date text DayNumberFromText cannot parse.
        size_t row = packet->AppendRow();
        size_t col = 0;
        for (Holder& h : q.Holders()) {
            if (h.ind != soci::i_null) {
                switch (h.storage) {
                case Storage::Integer:
                    packet->SetInt(row, col, h.integer);
                    break;
                case Storage::Real:
                    packet->SetDouble(row, col, h.real);
                    break;
                case Storage::Text:
                    packet->SetString(row, col, h.text);
                    break;
                case Storage::DayNumber:
                    if (double day = 0; DayNumberFromText(h.type, h.text, day)) {
                        packet->SetDouble(row, col, day);
                    }
                    break;
                }
            }
            ++col;
        }
    } while (q.Next());
    return packet;
}

std::int64_t QueryInt(soci::session& sql, std::string_view query, Params params, std::int64_t fallback) {
    std::vector<ColumnDef> cols{{"v", FieldType::LargeInt}};
    BoundQuery q(sql, query, params, cols);
    // No row and a NULL first value both yield the fallback, so a caller cannot tell them apart.
    if (!q.First() || q.Holders()[0].ind == soci::i_null) {
        return fallback;
    }
    return q.Holders()[0].integer;
}

double QueryDouble(soci::session& sql, std::string_view query, Params params, double fallback) {
    std::vector<ColumnDef> cols{{"v", FieldType::Float}};
    BoundQuery q(sql, query, params, cols);
    if (!q.First() || q.Holders()[0].ind == soci::i_null) {
        return fallback;
    }
    return q.Holders()[0].real;
}

std::string QueryText(soci::session& sql, std::string_view query, Params params, std::string fallback) {
    std::vector<ColumnDef> cols{{"v", FieldType::String}};
    BoundQuery q(sql, query, params, cols);
    if (!q.First() || q.Holders()[0].ind == soci::i_null) {
        return fallback;
    }
    return q.Holders()[0].text;
}

long long Execute(soci::session& sql, std::string_view statement, Params params) {
    soci::statement st(sql);
    params.Bind(st);
    st.alloc();
    st.prepare(std::string(statement), soci::details::st_one_time_query);
    st.define_and_bind();
    // The statement runs without a result to fetch; get_affected_rows then gives the row count the
    // database reports.
    st.execute(true);
    return st.get_affected_rows();
}
