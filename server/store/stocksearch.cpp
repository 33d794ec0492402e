#include "server/store/stocksearch.h"

#include "server/store/searchtext.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace {

// Appends `item` unless the list holds it already.
void AddOnce(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(std::move(item));
    }
}

std::vector<std::string> Words(const std::string& folded) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < folded.size() && static_cast<int>(words.size()) < kSearchMaxWords) {
        std::size_t end = folded.find(' ', start);
        if (end == std::string::npos) {
            end = folded.size();
        }
        if (end > start) {
            AddOnce(words, folded.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// Cuts a UTF-8 text after at most `chars` characters.
std::string Truncate(std::string_view text, std::size_t chars) {
    std::size_t pos = 0, n = 0;
    while (pos < text.size() && n < chars) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
            ++pos;
        }
        ++n;
    }
    return std::string(text.substr(0, pos));
}

// The runs of three characters that cover each word with the least overlap: from its start
// every third character, and its last three. A part that holds the word holds each of them; the
// whole word is checked afterwards. Fewer runs make the trigram table read fewer lists, and the
// runs of common words are in a good part of the catalogue.
std::vector<std::string> CoverTrigrams(const std::vector<std::string>& words) {
    std::vector<std::string> grams;
    for (const std::string& w : words) {
        std::vector<std::size_t> starts; // where each character of the word begins
        for (std::size_t i = 0; i < w.size(); ++i) {
            if ((static_cast<unsigned char>(w[i]) & 0xC0) != 0x80) {
                starts.push_back(i);
            }
        }
        const std::size_t chars = starts.size();
        starts.push_back(w.size());
        auto gram = [&](std::size_t c) { return w.substr(starts[c], starts[c + 3] - starts[c]); };
        for (std::size_t c = 0; c + 3 <= chars; c += 3) {
            AddOnce(grams, gram(c));
        }
        if (chars >= 3 && chars % 3 != 0) {
            AddOnce(grams, gram(chars - 3));
        }
    }
    return grams;
}

// The runs of three or more ASCII letters and digits in a word, each once.
std::vector<std::string> AlphanumericRuns(const std::string& word) {
    std::vector<std::string> runs;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= word.size(); ++i) {
        const bool inRun = i < word.size() && std::isalnum(static_cast<unsigned char>(word[i])) &&
                           static_cast<unsigned char>(word[i]) < 0x80;
        if (inRun) {
            continue;
        }
        if (i - start >= 3) {
            AddOnce(runs, word.substr(start, i - start));
        }
        start = i + 1;
    }
    return runs;
}

} // namespace

std::string SearchItemColumns(const std::string& alias) {
    std::string out;
    for (const char* column : kSearchItemColumns) {
        out += ", " + (alias.empty() ? "" : alias + ".") + column;
    }
    return out;
}

StockSearchSql BuildStockSearch(Dialect dialect, std::string_view text, int cap) {
    StockSearchSql out;
    // Control characters (a NUL among them, which neither database takes inside a text) separate
    // words like a blank.
    std::string plain(Truncate(text, kSearchMaxChars));
    for (char& c : plain) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    std::string folded = FoldSearchText(plain);
    if (folded.empty() || cap <= 0) {
        out.sql = "SELECT id, 0 AS rnk" + SearchItemColumns("") + " FROM stock_items WHERE 1 = 0";
        return out;
    }
    std::string compact = CompactKey(folded);
    Params& p = out.params;
    // The text branch needs no more rows than the answer holds: with `cap` parts of its own the
    // union fills the answer whatever the other branches found.
    const int textCap = std::max(cap, 100);

    // Exact code or OEM number. Each branch brings the part's own columns along, and only
    // active parts.
    std::string exactWhere = "k.key_text = :k1";
    p.Add("k1", folded);
    if (!compact.empty() && compact != folded) {
        exactWhere += " OR k.key_text = :k2";
        p.Add("k2", compact);
    }
    const std::string columns = SearchItemColumns("");
    std::string exact = "SELECT i.id AS id, 0 AS rnk" + SearchItemColumns("i") +
                        " FROM stock_keys k JOIN stock_items i ON i.id = k.stock_id WHERE (" + exactWhere +
                        ") AND i.active = 1";

    // Codes and OEM numbers that start with the text.
    auto range = [&](const std::string& prefix, const char* lo, const char* hi) {
        std::string upper = PrefixUpperBound(prefix);
        p.Add(lo, prefix);
        if (upper.empty()) {
            return "key_text >= :" + std::string(lo);
        }
        p.Add(hi, upper);
        return "(key_text >= :" + std::string(lo) + " AND key_text < :" + hi + ")";
    };
    std::vector<std::string> ranges{range(folded, "p1", "u1")};
    if (!compact.empty() && compact != folded) {
        ranges.push_back(range(compact, "p2", "u2"));
    }
    // The capped branches count active parts only: a catalogue keeps the parts its full loads
    // retired, and those must not take the places of the parts a dealer can order. A part's code
    // and OEM numbers are kept as written and compact, and both may start with the text: the
    // branch reads twice the answer's rows, so that a part's second key takes no other part's
    // place.
    const int keyCap = 2 * cap;
    const std::string keyed = " FROM stock_keys k JOIN stock_items i ON i.id = k.stock_id WHERE ";
    std::string prefix = "SELECT id, 1 AS rnk" + columns + " FROM (";
    if (dialect == Dialect::Postgresql) {
        // Each range read in key order on its own: a plan made once for any values (the server
        // keeps one) reads each range through the index, where for two ranges joined by OR it
        // would read the whole index in order.
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            std::string rangeCap = "pc" + std::to_string(r + 1);
            p.Add(rangeCap, keyCap);
            prefix += std::string(r == 0 ? "" : " UNION ALL ") + "(SELECT i.id AS id" +
                      SearchItemColumns("i") + keyed + ranges[r] +
                      " AND i.active = 1 ORDER BY k.key_text LIMIT :" + rangeCap + ")";
        }
    } else {
        prefix += "SELECT i.id AS id" + SearchItemColumns("i") + keyed + "(" + ranges[0] +
                  (ranges.size() > 1 ? " OR " + ranges[1] : "") +
                  ") AND i.active = 1 ORDER BY k.key_text LIMIT :pc";
        p.Add("pc", keyCap);
    }
    prefix += ") AS prefixed";

    // Every word somewhere in the search text. The trigram index serves words of three
    // characters or more; shorter words filter the rows it found (or, when every word is
    // short, the whole catalogue).
    std::vector<std::string> words = Words(folded);
    std::vector<std::string> longWords, shortWords;
    for (const std::string& w : words) {
        (CharCount(w) >= 3 ? longWords : shortWords).push_back(w);
    }
    // A condition on the search text: a LIKE pattern, or a word looked for whole.
    struct Term {
        std::string value;
        bool like;
    };
    std::vector<Term> terms;
    // The terms as conditions on `column`, with parameters of their own per use (`suffix`):
    // PostgreSQL's binding takes each name once.
    const char* whole = dialect == Dialect::Sqlite ? "instr" : "strpos";
    auto conditions = [&](const std::string& column, const std::string& suffix) {
        std::string out;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            std::string name = "w" + std::to_string(i + 1) + suffix;
            p.Add(name, terms[i].value);
            out += terms[i].like ? " AND " + column + " LIKE :" + name + " ESCAPE '\\'"
                                 : " AND " + std::string(whole) + "(" + column + ", :" + name + ") > 0";
        }
        return out;
    };
    std::string textual;
    if (dialect == Dialect::Sqlite && !longWords.empty()) {
        // The trigram table finds the rows that hold the covering trigrams of the long words;
        // each word is then looked for whole in the row's text (the table keeps no positions),
        // and short words likewise.
        std::string match;
        for (const std::string& g : CoverTrigrams(longWords)) {
            match += (match.empty() ? "" : " ") + FtsPhrase(g);
        }
        p.Add("fts", match);
        for (const std::string& w : longWords) {
            terms.push_back({w, false});
        }
        for (const std::string& w : shortWords) {
            terms.push_back({ContainsPattern(w), true});
        }
        textual =
            "SELECT id, 2 AS rnk" + columns + " FROM (SELECT s.id AS id" + SearchItemColumns("s") +
            " FROM stock_fts JOIN stock_items s ON s.id = stock_fts.rowid WHERE stock_fts MATCH :fts AND "
            "s.active = 1" +
            conditions("s.search_text", "") + " LIMIT :tc) AS found";
    } else {
        // PostgreSQL's pg_trgm index answers LIKE '%word%' itself; SQLite scans for short words.
        // pg_trgm reads a word with other characters than letters and digits ("77-01-208-265",
        // "2967.64") as several words padded with blanks, and the padded trigrams of short numbers
        // are in nearly every part: the index would read most of itself. Such a word is asked of
        // the index by its runs of three or more letters and digits, and looked for whole in the
        // parts it finds.
        bool indexed = false; // a term of three characters or more, which the index serves
        for (const std::string& w : words) {
            std::vector<std::string> runs;
            if (dialect == Dialect::Postgresql) {
                runs = AlphanumericRuns(w);
            }
            if (runs.empty() || (runs.size() == 1 && runs.front() == w)) {
                terms.push_back({ContainsPattern(w), true});
                indexed = indexed || CharCount(w) >= 3;
                continue;
            }
            for (const std::string& r : runs) {
                terms.push_back({ContainsPattern(r), true});
            }
            indexed = true;
            terms.push_back({w, false});
        }
        std::string rows;
        if (dialect == Dialect::Postgresql && indexed) {
            // One select per part of the trigram index, read in turn until the answer is full: a
            // common word stops in the first part.
            for (int b = 0; b < kSearchBuckets; ++b) {
                rows += std::string(b == 0 ? "" : " UNION ALL ") + "SELECT id" + columns +
                        " FROM stock_items WHERE id % " + std::to_string(kSearchBuckets) + " = " +
                        std::to_string(b) + " AND active = 1" +
                        conditions("search_text", "b" + std::to_string(b));
            }
            rows = "SELECT * FROM (" + rows + ") AS parts";
        } else {
            rows =
                "SELECT id" + columns + " FROM stock_items WHERE active = 1" + conditions("search_text", "");
        }
        textual = "SELECT id, 2 AS rnk" + columns + " FROM (" + rows + " LIMIT :tc) AS found";
    }
    p.Add("tc", textCap);

    // An item that several branches found once, with its best rank.
    std::string found = exact + " UNION ALL " + prefix + " UNION ALL " + textual;
    if (dialect == Dialect::Postgresql) {
        out.sql = "SELECT * FROM (SELECT DISTINCT ON (c.id) * FROM (" + found +
                  ") AS c ORDER BY c.id, c.rnk) AS d ORDER BY d.rnk, d.code LIMIT :cap";
    } else {
        // SQLite takes the other columns from the row that holds the MIN; they are the same item's
        // in every branch anyway.
        out.sql = "SELECT c.id AS id, MIN(c.rnk) AS rnk" + SearchItemColumns("c") + " FROM (" + found +
                  ") AS c GROUP BY c.id ORDER BY MIN(c.rnk), c.code LIMIT :cap";
    }
    p.Add("cap", cap);
    return out;
}
