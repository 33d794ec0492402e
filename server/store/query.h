#pragma once

#include "remote/datapacket.h"

#include <soci/soci.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Named parameters of a statement (":name" in the SQL). The values live here until the
// statement has run, so callers may pass temporaries.
class Params {
public:
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Params& Add(std::string name, T value) {
        return AddInteger(std::move(name), static_cast<long long>(value));
    }
    Params& Add(std::string name, double value);
    Params& Add(std::string name, std::string value);
    Params& Add(std::string name, const char* value) { return Add(std::move(name), std::string(value)); }
    // Appends the parameters of another set (names must differ).
    Params& Append(const Params& other);
    // Binds every value to the statement by name.
    void Bind(soci::statement& st);
    // The statement with every ":name" replaced by its value as an SQL literal (texts quoted,
    // quotes doubled), for running it by hand in the database's shell. Never used to run
    // statements of the server.
    std::string Inline(std::string_view sql) const;
    // The statement with every ":name" replaced by "$n" (a name used twice keeps its number), for
    // libpq; `values` receives each number's value as text.
    std::string Numbered(std::string_view sql, std::vector<std::string>& values) const;

    // One named value.
    struct Item {
        std::string name;
        int kind; // 0 integer, 1 double, 2 text
        long long integer = 0;
        double real = 0;
        std::string text;
    };
    const std::deque<Item>& Items() const { return items_; }

private:
    Params& AddInteger(std::string name, long long value);
    // The statement with every ":name" of a known parameter replaced by what `replace` makes of
    // that parameter; other text, unknown names included, stays as it is.
    std::string Substitute(std::string_view sql,
                           const std::function<std::string(const Item&)>& replace) const;
    std::deque<Item> items_;
};

// Runs a query and returns its rows as a data packet with the given columns: the query's
// select list must have one column per ColumnDef, in the same order. Whole-number columns
// are read as integers, real columns as doubles, text as text; Date and DateTime columns are
// read as the stored "YYYY-MM-DD" / "YYYY-MM-DDTHH:MM:SS" text and become day numbers. NULL
// stays null.
std::shared_ptr<DataPacket> QueryPacket(soci::session& sql, std::string_view query, Params params,
                                        std::vector<ColumnDef> columns);

// Whether a packet holds a column of `type` as day numbers read from the stored text (Date,
// DateTime and Time).
bool IsDayNumberType(FieldType type);
// A stored "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS" or "HH:MM:SS" text as the day number a column of
// `type` (Date, DateTime or Time) holds; false when the text is none of them.
bool DayNumberFromText(FieldType type, std::string_view text, double& day);

// A data packet with the given columns and no rows.
std::shared_ptr<DataPacket> EmptyPacket(std::vector<ColumnDef> columns);

// Convenience for single values: the first column of the first row, or `fallback` when the
// query gives no row or NULL.
std::int64_t QueryInt(soci::session& sql, std::string_view query, Params params, std::int64_t fallback = 0);
double QueryDouble(soci::session& sql, std::string_view query, Params params, double fallback = 0);
std::string QueryText(soci::session& sql, std::string_view query, Params params, std::string fallback = {});
// Runs a statement that returns no rows; answers how many rows it changed.
long long Execute(soci::session& sql, std::string_view statement, Params params);
