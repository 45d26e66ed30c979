/*
 * Byte-wise string helpers shared by every layer: case changes and trimming byte by byte, plain
 * and case-blind replacement, strict whole-number parsing, log shortening counted in UTF-8
 * characters, a duration format, a comma-field splitter and base64.
 */
#include "platform/sys/Text.h"

#include <cctype>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <limits>

namespace th::text {

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  // Any byte up to the space, controls included, counts as blank; bytes from 0x80 on are kept.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    // Searching resumes after the inserted text, so replacing "a" with "aa" ends instead of
    // looping.
    p += to.size();
  }
  return s;
}

std::string replaceAllIgnoreCase(const std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  // Upper-casing is byte for byte and keeps lengths, so a match found in the upper copies sits at
  // the same place in s: "Abab" with "AB" and "x" gives "xx".
  const std::string us = upper(s), uf = upper(from);
  std::string out;
  size_t p = 0;
  for (;;) {
    size_t q = us.find(uf, p);
    if (q == std::string::npos) break;
    out += s.substr(p, q - p) + to;
    p = q + from.size();
  }
  return out + s.substr(p);
}

bool toWholeNumber(const std::string& s, long long& out) {
  std::string t = trim(s);
  // from_chars takes a minus sign but not a plus, so the plus is removed first; a value out of
  // range makes from_chars fail.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  long long v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) return false;
  out = v;
  return true;
}

bool toWholeNumber(const std::string& s, int& out) {
  long long v = 0;
  if (!toWholeNumber(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

std::string forLog(const std::string& s, size_t keep) {
  // Characters of UTF-8: every byte but the continuation bytes starts one.
  size_t characters = 0, cut = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // cut becomes the byte where the character after the first keep starts: with keep 2, "héllo"
    // cuts at byte 3 and gives "hé... (5 characters)".
    if (characters == keep) cut = i;
    ++characters;
  }
  if (characters <= keep) return s;
  return s.substr(0, cut) + "... (" + std::to_string(characters) + " characters)";
}

std::string elapsedText(long long ms) {
  if (ms < 0) ms = 0;
  char buf[32];
  // Hours are not wrapped: 3723004 ms gives 01:02:03.004, and 100 hours print as 100.
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return buf;
}

std::vector<std::string> splitCommaText(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = text.size();
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (i < n && blank(text[i])) ++i;
  // An empty or all-blank text gives no fields; `a b,"c, d"x,` gives a, b, "c, dx" and one empty
  // field.
  if (i >= n) return out;
  for (;;) {
    std::string field;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      // What follows the closing quote up to the separator belongs to the field.
      while (i < n && text[i] != ',' && !blank(text[i])) field += text[i++];
    } else {
      while (i < n && text[i] != ',' && !blank(text[i])) field += text[i++];
    }
    out.push_back(field);
    while (i < n && blank(text[i])) ++i;
    if (i < n && text[i] == ',') {
      ++i;
      while (i < n && blank(text[i])) ++i;
      if (i >= n) {
        out.emplace_back();  // a trailing comma ends on an empty field
        return out;
      }
      continue;
    }
    if (i >= n) return out;
  }
}

std::string base64(std::string_view b) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto at = [&](size_t i) { return uint32_t(static_cast<unsigned char>(b[i])); };
  std::string s;
  s.reserve((b.size() + 2) / 3 * 4);
  for (size_t i = 0; i < b.size(); i += 3) {
    // Three bytes make 24 bits and four 6-bit characters; a last group of one byte gives two
    // characters and "==", of two bytes three characters and "=".
    uint32_t v = at(i) << 16 | (i + 1 < b.size() ? at(i + 1) << 8 : 0) | (i + 2 < b.size() ? at(i + 2) : 0);
    s += t[v >> 18 & 63];
    s += t[v >> 12 & 63];
    s += i + 1 < b.size() ? t[v >> 6 & 63] : '=';
    s += i + 2 < b.size() ? t[v & 63] : '=';
  }
  return s;
}

}  // namespace th::text
