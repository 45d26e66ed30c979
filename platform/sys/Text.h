#pragma once
// The small text helpers every layer uses: one set, so that "trimmed" means the same everywhere.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace th::text {

std::string upper(std::string s);
std::string lower(std::string s);
// Without the blanks and control characters at either end.
std::string trim(const std::string& s);
// Every occurrence, left to right, of a non-empty `from`.
std::string replaceAll(std::string s, const std::string& from, const std::string& to);
std::string replaceAllIgnoreCase(const std::string& s, const std::string& from, const std::string& to);
// A whole number with an optional sign and nothing else (surrounding blanks allowed).
// False (and out unchanged) for anything else, and for a number beyond the range of out's type.
bool toWholeNumber(const std::string& s, long long& out);
bool toWholeNumber(const std::string& s, int& out);
// A text from outside (a configuration row, say) as a log line carries it: whole up to `keep`
// characters, else its first `keep` and its full length: "abc... (1048576 characters)".
std::string forLog(const std::string& s, size_t keep = 200);
// A comma text: fields separated by commas, and by blanks outside double quotes; a quoted field
// keeps its blanks and commas ("" inside quotes is one quote, what follows the closing quote up to the
// separator still belongs to the field); a closing comma ends on one more, empty field.
std::vector<std::string> splitCommaText(const std::string& text);
// A duration as "hh:nn:ss.zzz" (negative counts as 0).
std::string elapsedText(long long ms);

// Standard base64 (RFC 4648) in one line, padded with "=".
std::string base64(std::string_view bytes);

}  // namespace th::text
