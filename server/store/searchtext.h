#pragma once

#include <string>
#include <string_view>
#include <vector>

// The search keys of the catalogue. The client's search box turns Turkish letters into plain
// upper-case ones (ğ -> G, ü -> U, ş -> S, ö -> O, ç -> C, ı/i -> I) before it sends a text, so
// the stock is searched through keys folded the same way; queries are folded too, so a text
// that still holds Turkish letters (another tool, an older client) finds the same rows.

// Upper-case, Turkish letters and the usual Latin accents replaced by their plain letters,
// runs of white space collapsed to one blank, no blanks at either end.
std::string FoldSearchText(std::string_view text);

// The letters FoldSearchText replaces (a-z, the Turkish letters and the accents it knows) and
// their plain upper-case letters, character for character, for SQL's translate(); the blanks
// FoldSearchText collapses are " \t\r\n\f\v" and the no-break space.
struct FoldLetters {
    std::string from; // UTF-8
    std::string to;   // ASCII, one letter for each character of `from`
};
FoldLetters FoldedLetters();

// The folded text with everything but letters and digits removed ("8200 123-456" ->
// "8200123456"), so codes and OEM numbers are found however their separators are written.
std::string CompactKey(std::string_view text);

// The text the trigram index holds for one stock item: its name, other name, brand, model,
// codes and OEM numbers, each folded, with the compact forms of the codes.
std::string StockSearchText(const std::vector<std::string_view>& words,
                            const std::vector<std::string_view>& codes);

// The exact-match keys of one stock item: the folded and compact forms of its code and OEM
// numbers (empty ones left out, no duplicates).
std::vector<std::string> StockKeys(const std::vector<std::string_view>& codes);

// The number of characters (not bytes) of a UTF-8 text.
std::size_t CharCount(std::string_view text);

// A LIKE pattern that matches `text` anywhere, with "%", "_" and the escape character "\"
// escaped (use with ESCAPE '\').
std::string ContainsPattern(std::string_view text);

// An FTS5 string that matches `text` literally: in double quotes, inner quotes doubled.
std::string FtsPhrase(std::string_view text);

// The smallest text greater than every text that starts with `prefix` (for a range scan
// "key >= prefix AND key < upper"); empty when there is none.
std::string PrefixUpperBound(std::string_view prefix);
