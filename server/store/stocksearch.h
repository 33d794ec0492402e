#pragma once

#include "server/store/query.h"
#include "server/store/store.h"

#include <string>
#include <string_view>

// A search over the catalogue as SQL: a select of at most `cap` stock items as (id, rnk, then
// kSearchItemColumns) rows, rnk 0 for an exact code or OEM number, 1 for a code or OEM number
// that starts with the text, 2 for the rest (every word of the text found in the name, other
// name, brand, model, codes or OEM numbers). Ordered by rnk and code. The caller wraps it in its
// own query ("WITH hits AS (<sql>) SELECT ... FROM hits s LEFT JOIN campaigns c ...").
//
// The rows carry the item's own columns from where the search found them: looking each item up
// again by its id would read another index page per row, and on a large catalogue those scattered
// reads are much of a search's time.
struct StockSearchSql {
    std::string sql;
    Params params;
};

// The columns of stock_items a search's rows carry after id and rnk, in this order.
inline constexpr const char* kSearchItemColumns[] = {
    "code",          "barcode_no",   "name",    "other_name", "brand",    "model",      "finish_code",
    "producer_code", "oem1",         "oem2",    "oem3",       "oem4",     "oem_no",     "unit",
    "main_group",    "special_code", "dp_code", "p_code",     "tax_rate", "list_price", "is_new"};

// kSearchItemColumns as a select list's continuation: ", a.code, a.barcode_no, ..." read from
// `alias` ("" for the table's own names).
std::string SearchItemColumns(const std::string& alias);

// At most this many words of a text are looked at, and at most this many characters.
inline constexpr int kSearchMaxWords = 8;
inline constexpr int kSearchMaxChars = 200;

// PostgreSQL keeps its trigram index in this many parts, each over the stock items whose id
// leaves that remainder (`id % kSearchBuckets`). A common word finds the answer's rows in the
// first part and reads no further; the whole index would first gather every row that holds the
// word. Changing the number takes a migration that makes the parts again.
inline constexpr int kSearchBuckets = 4;

// Builds the search for a text typed by the user. The text is only ever a parameter: LIKE
// wildcards are escaped, words are quoted for the trigram index, whatever they hold.
// The dialect chooses the index: FTS5 trigram on SQLite, pg_trgm on PostgreSQL.
StockSearchSql BuildStockSearch(Dialect dialect, std::string_view text, int cap);
