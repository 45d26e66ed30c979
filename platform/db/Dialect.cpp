// What the rewriting does (the DB2 functions themselves are SQLite user functions, Db2Functions.cpp):
// - CURRENT DATE / TIME / TIMESTAMP (and the underscore forms, which SQLite reads as UTC) become
//   literals of the server clock; CURRENT TIMEZONE its offset; other registers fail.
// - "<operand> +/- <n> <unit>" labelled durations become th_dur(operand, n, 'unit', sign).
// - CAST(x AS t) becomes the DB2 conversion function of t; DATE 'x' literals become 'x'.
// - Parenthesised members of UNION / INTERSECT / EXCEPT become "SELECT * FROM (member)"; a compound
//   mixing INTERSECT with UNION / EXCEPT keeps DB2's higher precedence of INTERSECT.
// - FETCH FIRST n ROWS ONLY becomes LIMIT n; WITH UR/CS/RS/RR, FOR READ/FETCH ONLY, FOR UPDATE and
//   OPTIMIZE FOR n ROWS are dropped (one connection, no isolation to choose).
// - ORDER BY keys get NULLS LAST (ascending) or NULLS FIRST (descending), DB2's order of NULL.
// - LEFT(...) / RIGHT(...) calls, infix CONCAT and SYSIBM.SYSDUMMY1.
// A statement is translated once per shape: its string and number literals and the clock's registers
// are slots of the translated text, put in as they stand (a typed literal reformatted) at each use.
#include "platform/db/Dialect.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/DateText.h"
#include "platform/db/Driver.h"
#include "platform/db/Embedded.h"
#include "platform/db/Types.h"
#include "platform/sys/Text.h"

namespace th::db {

namespace {

enum class K { Space, Word, Number, String, Op, Group };

// Where a translated statement takes a value that is not part of its shape: a literal of the
// statement as it stands, a literal reformatted as its DATE/TIME/TIMESTAMP keyword says, or the clock.
enum class Slot : unsigned char { None, Literal, AsDate, AsTime, AsTimestamp, Date, Time, Timestamp, Timezone };

struct Node {
  K k;
  std::string t;   // raw text (Group: empty)
  std::string up;  // upper-case of a bare Word
  std::vector<Node> kids;
  Slot slot = Slot::None;
  int literal = -1;      // the statement's literal a Literal/As* slot takes
  bool spliced = false;  // a slot whose value must stand in the text (a column number, an alias)
};

Node word(const std::string& w) { return Node{K::Word, w, th::text::upper(w), {}}; }
Node op(const std::string& o) { return Node{K::Op, o, o, {}}; }
Node space() { return Node{K::Space, " ", "", {}}; }
Node str(const std::string& quoted) { return Node{K::String, quoted, "", {}}; }
Node num(const std::string& n) { return Node{K::Number, n, n, {}}; }
Node group(std::vector<Node> kids) { return Node{K::Group, "", "", std::move(kids)}; }

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// ---- tokenizer and tree ------------------------------------------------------------------------

// Character classes of the lexer from a table: every statement is lexed at each use, and the
// locale's classification is the most of that (statements are ASCII; bytes of UTF-8 texts are words).
enum : unsigned char { kWordChar = 1, kSpaceChar = 2, kDigitChar = 4 };
constexpr std::array<unsigned char, 256> kCharClasses = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool digit = c >= '0' && c <= '9';
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (digit) t[c] |= kDigitChar;
    if (digit || alpha || c == '_' || c == '$' || c == '#' || c == '@' || c >= 0x80) t[c] |= kWordChar;
    if (c == ' ' || (c >= '\t' && c <= '\r')) t[c] |= kSpaceChar;
  }
  return t;
}();
bool charIs(char c, unsigned char cls) { return kCharClasses[static_cast<unsigned char>(c)] & cls; }
bool wordChar(char c) { return charIs(c, kWordChar); }
bool spaceChar(char c) { return charIs(c, kSpaceChar); }
bool digitChar(char c) { return charIs(c, kDigitChar); }

// In a statement's shape the literals it was written with stand as these marks, in order.
constexpr char kStringMark = '\x01';
constexpr char kNumberMark = '\x02';

enum class Lex { Space, Comment, String, Quoted, Number, Word, Op };

// The end of the token that starts at i, and what it is.
size_t lexToken(const std::string& s, size_t i, Lex& lex) {
  size_t j = i, n = s.size();
  const char c = s[i];
  if (spaceChar(c)) {
    while (j < n && spaceChar(s[j])) ++j;
    lex = Lex::Space;
  } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
    while (j < n && s[j] != '\n') ++j;
    lex = Lex::Comment;
  } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
    size_t e = s.find("*/", i + 2);
    if (e == std::string::npos) throw DbError("unterminated comment in the statement");
    j = e + 2;
    lex = Lex::Comment;
  } else if (c == '\'' || ((c == 'x' || c == 'X') && i + 1 < n && s[i + 1] == '\'')) {
    j = c == '\'' ? i + 1 : i + 2;
    for (;;) {
      if (j >= n) throw DbError("unterminated string literal in the statement");
      if (s[j] == '\'') {
        if (j + 1 < n && s[j + 1] == '\'') {
          j += 2;
          continue;
        }
        ++j;
        break;
      }
      ++j;
    }
    lex = Lex::String;
  } else if (c == '"') {
    j = i + 1;
    while (j < n && !(s[j] == '"' && !(j + 1 < n && s[j + 1] == '"'))) j += (s[j] == '"') ? 2 : 1;
    if (j >= n) throw DbError("unterminated quoted identifier in the statement");
    ++j;
    lex = Lex::Quoted;
  } else if (digitChar(c) ||
             (c == '.' && i + 1 < n && digitChar(s[i + 1]))) {
    while (j < n && digitChar(s[j])) ++j;
    if (j < n && s[j] == '.') {
      ++j;
      while (j < n && digitChar(s[j])) ++j;
    }
    if (j < n && (s[j] == 'e' || s[j] == 'E')) {
      size_t k = j + 1;
      if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
      if (k < n && digitChar(s[k])) {
        j = k;
        while (j < n && digitChar(s[j])) ++j;
      }
    }
    lex = Lex::Number;
  } else if (wordChar(c)) {
    while (j < n && wordChar(s[j])) ++j;
    lex = Lex::Word;
  } else {
    // The two-character operators: || <> <= >= != == << >>
    const char d = i + 1 < n ? s[i + 1] : '\0';
    const bool two = (c == '|' && d == '|') || (c == '<' && (d == '>' || d == '=' || d == '<')) ||
                     (c == '>' && (d == '=' || d == '>')) || ((c == '!' || c == '=') && d == '=');
    j = two ? i + 2 : i + 1;
    lex = Lex::Op;
  }
  return j;
}

// `shape`: the text is a statement's shape, its marks become the slots of its literals.
std::vector<Node> tokenize(const std::string& s, bool shape = false) {
  std::vector<Node> out;
  size_t i = 0, n = s.size();
  int literals = 0;
  while (i < n) {
    Lex lex;
    const size_t j = lexToken(s, i, lex);
    std::string t = s.substr(i, j - i);
    switch (lex) {
      case Lex::Space: out.push_back({K::Space, std::move(t), "", {}}); break;
      case Lex::Comment: out.push_back({K::Space, " ", "", {}}); break;
      case Lex::String: out.push_back({K::String, std::move(t), "", {}}); break;
      case Lex::Quoted: out.push_back({K::Word, std::move(t), "", {}}); break;  // quoted: never a keyword
      case Lex::Number: out.push_back({K::Number, t, t, {}}); break;
      case Lex::Word: {
        std::string u = th::text::upper(t);
        out.push_back({K::Word, std::move(t), std::move(u), {}});
        break;
      }
      case Lex::Op:
        if (shape && (t[0] == kStringMark || t[0] == kNumberMark)) {
          const K k = t[0] == kStringMark ? K::String : K::Number;
          out.push_back({k, t, t, {}, Slot::Literal, literals++});
        } else {
          out.push_back({K::Op, t, t, {}});
        }
        break;
    }
    i = j;
  }
  return out;
}

std::vector<Node> buildTree(std::vector<Node> toks) {
  std::vector<std::vector<Node>> stack(1);
  for (auto& t : toks) {
    if (t.k == K::Op && t.t == "(") {
      stack.emplace_back();
    } else if (t.k == K::Op && t.t == ")") {
      if (stack.size() < 2) throw DbError("unbalanced parentheses in the statement");
      Node g = group(std::move(stack.back()));
      stack.pop_back();
      stack.back().push_back(std::move(g));
    } else {
      stack.back().push_back(std::move(t));
    }
  }
  if (stack.size() != 1) throw DbError("unbalanced parentheses in the statement");
  return std::move(stack[0]);
}

// ---- navigation --------------------------------------------------------------------------------

int nextSig(const std::vector<Node>& s, int i) {
  for (; i < static_cast<int>(s.size()); ++i)
    if (s[i].k != K::Space) return i;
  return -1;
}
int prevSig(const std::vector<Node>& s, int i) {
  for (--i; i >= 0; --i)
    if (s[i].k != K::Space) return i;
  return -1;
}
bool isW(const std::vector<Node>& s, int i, const char* w) {
  return i >= 0 && i < static_cast<int>(s.size()) && s[i].k == K::Word && s[i].up == w;
}
bool isOp(const std::vector<Node>& s, int i, const char* o) {
  return i >= 0 && i < static_cast<int>(s.size()) && s[i].k == K::Op && s[i].t == o;
}
bool isGroup(const std::vector<Node>& s, int i) {
  return i >= 0 && i < static_cast<int>(s.size()) && s[i].k == K::Group;
}

const std::set<std::string>& stopWords() {
  static const std::set<std::string> w = {
      "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ON", "WHEN", "THEN", "ELSE", "CASE", "BETWEEN",
      "IN", "IS", "LIKE", "AS", "BY", "GROUP", "ORDER", "HAVING", "SET", "VALUES", "DISTINCT", "ALL",
      "ANY", "SOME", "EXISTS", "UNION", "INTERSECT", "EXCEPT", "MINUS", "JOIN", "LEFT", "RIGHT",
      "INNER", "OUTER", "FULL", "CROSS", "INTO", "UPDATE", "DELETE", "INSERT", "DESC", "ASC", "LIMIT",
      "FETCH", "FIRST", "ROWS", "ONLY", "WITH", "ESCAPE", "USING", "OVER", "PARTITION", "RETURN",
      "NULLS", "OFFSET"};
  return w;
}
const std::set<std::string>& units() {
  static const std::set<std::string> u = {"YEAR",   "YEARS",   "MONTH",  "MONTHS",      "DAY",
                                          "DAYS",   "HOUR",    "HOURS",  "MINUTE",      "MINUTES",
                                          "SECOND", "SECONDS", "MICROSECOND", "MICROSECONDS"};
  return u;
}
bool plainWord(const Node& n) {
  return n.k == K::Word && (n.up.empty() || (!stopWords().count(n.up) && !units().count(n.up)));
}

bool isQueryGroup(const Node& g) {
  if (g.k != K::Group) return false;
  int f = nextSig(g.kids, 0);
  if (f < 0) return false;
  if (g.kids[f].k == K::Word) return g.kids[f].up == "SELECT" || g.kids[f].up == "WITH" || g.kids[f].up == "VALUES";
  return isQueryGroup(g.kids[f]);
}

// ---- passes ------------------------------------------------------------------------------------

// The clock's registers are slots: a shape is translated once whatever the clock says.
Node clockSlot(K k, Slot slot) { return Node{k, k == K::String ? "'?'" : "0", "", {}, slot}; }

void registers(std::vector<Node>& s) {
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (s[i].k != K::Word) continue;
    const std::string& u = s[i].up;
    if (u == "CURRENT_DATE") s[i] = clockSlot(K::String, Slot::Date);
    else if (u == "CURRENT_TIME") s[i] = clockSlot(K::String, Slot::Time);
    else if (u == "CURRENT_TIMESTAMP") s[i] = clockSlot(K::String, Slot::Timestamp);
    else if (u == "CURRENT") {
      int j = nextSig(s, i + 1);
      if (j < 0 || s[j].k != K::Word) continue;
      const std::string& r = s[j].up;
      Node lit;
      if (r == "DATE") lit = clockSlot(K::String, Slot::Date);
      else if (r == "TIME") lit = clockSlot(K::String, Slot::Time);
      else if (r == "TIMESTAMP") lit = clockSlot(K::String, Slot::Timestamp);
      else if (r == "TIMEZONE") lit = clockSlot(K::Number, Slot::Timezone);
      else if (r == "ROW" || r == "OF") continue;
      else throw DbError("special register CURRENT " + r + " is not supported by the embedded database");
      s.erase(s.begin() + i + 1, s.begin() + j + 1);
      s[i] = lit;
    }
  }
}

// hhmmss offset of local time from UTC, as DB2 gives it.
std::string timezoneOffset(const LocalTime& now) {
  SystemTime t = th::fromLocal(now);
  time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm g{};
  gmtime_r(&secs, &g);
  LocalTime utc{g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec, 0, 0};
  int64_t diff = (dt::daysFromCivil(now.year, now.month, now.day) - dt::daysFromCivil(utc.year, utc.month, utc.day)) *
                     86400 +
                 (now.hour - utc.hour) * 3600 + (now.minute - utc.minute) * 60 + (now.second - utc.second);
  int64_t a = diff < 0 ? -diff : diff;
  int64_t v = (a / 3600) * 10000 + (a / 60 % 60) * 100 + a % 60;
  return std::to_string(diff < 0 ? -v : v);
}

// A DATE/TIME/TIMESTAMP 'x' literal's value as the embedded database reads it.
std::string typedLiteralValue(const std::string& keyword, const std::string& quoted) {
  std::string body = quoted.substr(1, quoted.size() - 2);
  auto st = dt::parse(body);
  if (!st) throw DbError("invalid " + keyword + " literal " + quoted);
  if (keyword == "DATE") st->kind = dt::Kind::Date;
  if (keyword == "TIME") st->kind = dt::Kind::Time;
  if (keyword == "TIMESTAMP") st->kind = dt::Kind::Timestamp;
  return dt::format(*st);
}
std::string typedLiteral(const std::string& keyword, const std::string& quoted) {
  return quote(typedLiteralValue(keyword, quoted));
}

void typedLiteralsAndCasts(std::vector<Node>& s) {
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (s[i].k != K::Word) continue;
    const std::string& u = s[i].up;
    if (u == "DATE" || u == "TIME" || u == "TIMESTAMP") {
      int j = nextSig(s, i + 1);
      int p = prevSig(s, i);
      const bool literal = j >= 0 && s[j].k == K::String && (s[j].slot == Slot::Literal || s[j].t[0] == '\'');
      if (literal && !(p >= 0 && isOp(s, p, "."))) {
        Node lit = s[j];
        if (lit.slot == Slot::Literal)  // reformatted when the value is put in
          lit.slot = u == "DATE" ? Slot::AsDate : u == "TIME" ? Slot::AsTime : Slot::AsTimestamp;
        else if (lit.slot == Slot::None)
          lit = str(typedLiteral(u, s[j].t));
        s.erase(s.begin() + i + 1, s.begin() + j + 1);
        s[i] = lit;
      }
    } else if (u == "CAST") {
      int j = nextSig(s, i + 1);
      if (!isGroup(s, j)) continue;
      auto& k = s[j].kids;
      int as = -1;
      for (int x = 0; x < static_cast<int>(k.size()); ++x)
        if (isW(k, x, "AS")) as = x;
      if (as < 0) throw DbError("CAST without AS in the statement");
      int t = nextSig(k, as + 1);
      if (t < 0 || k[t].k != K::Word) throw DbError("CAST without a target type in the statement");
      std::string ty = k[t].up;
      int a = nextSig(k, t + 1);
      if (ty == "DOUBLE" && isW(k, a, "PRECISION")) a = nextSig(k, a + 1);
      if ((ty == "CHAR" || ty == "CHARACTER") && isW(k, a, "VARYING")) {
        ty = "VARCHAR";
        a = nextSig(k, a + 1);
      }
      std::vector<Node> args;
      if (isGroup(k, a)) args = k[a].kids;
      std::string fn;
      if (ty == "DATE") fn = "date";
      else if (ty == "TIME") fn = "time";
      else if (ty == "TIMESTAMP") fn = "timestamp";
      else if (ty == "INTEGER" || ty == "INT") fn = "integer";
      else if (ty == "SMALLINT") fn = "smallint";
      else if (ty == "BIGINT") fn = "bigint";
      else if (ty == "DECIMAL" || ty == "DEC" || ty == "NUMERIC") fn = "decimal";
      else if (ty == "CHAR" || ty == "CHARACTER") fn = "char";
      else if (ty == "VARCHAR") fn = "varchar";
      else if (ty == "DOUBLE" || ty == "FLOAT" || ty == "REAL") fn = "double";
      else throw DbError("CAST AS " + ty + " is not supported by the embedded database");
      std::vector<Node> call(k.begin(), k.begin() + as);
      if (!args.empty()) {
        call.push_back(op(","));
        call.insert(call.end(), args.begin(), args.end());
      }
      s[i] = word(fn);
      s[j] = group(std::move(call));
    }
  }
}

// "(VALUES ...) AS T(A, B)": SQLite takes no column list on a derived table; VALUES columns are
// renamed in a select around them. A column list on a derived SELECT has no such rewrite.
void derivedColumnLists(std::vector<Node>& s) {
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (!isGroup(s, i) || !isQueryGroup(s[i])) continue;
    int a = nextSig(s, i + 1);
    if (isW(s, a, "AS")) a = nextSig(s, a + 1);
    if (a < 0 || !plainWord(s[a])) continue;
    int c = nextSig(s, a + 1);
    if (!isGroup(s, c) || nextSig(s[c].kids, 0) < 0 || isQueryGroup(s[c])) continue;
    std::vector<std::string> names;
    for (auto& k : s[c].kids)
      if (k.k == K::Word) names.push_back(k.t);
      else if (!(k.k == K::Space || (k.k == K::Op && k.t == ","))) names.clear(), names.push_back("");
    if (names.empty() || names[0].empty()) continue;
    int f = nextSig(s[i].kids, 0);
    if (!isW(s[i].kids, f, "VALUES"))
      throw DbError("a column list on a derived table (" + s[a].t + ") is not supported by the embedded database");
    std::string sel = "SELECT ";
    for (size_t n = 0; n < names.size(); ++n) sel += (n ? ", column" : "column") + std::to_string(n + 1) + " AS " + names[n];
    sel += " FROM ";
    auto kids = tokenize(sel);
    kids.push_back(s[i]);
    s[i] = group(std::move(kids));
    s.erase(s.begin() + a + 1, s.begin() + c + 1);
  }
}

void miscWords(std::vector<Node>& s) {
  derivedColumnLists(s);
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (s[i].k != K::Word) continue;
    const std::string& u = s[i].up;
    int j = nextSig(s, i + 1);
    if ((u == "LEFT" || u == "RIGHT") && isGroup(s, j)) {
      s[i] = word(u == "LEFT" ? "th_left" : "th_right");
    } else if (u == "CONCAT" && !isGroup(s, j)) {
      s[i] = op("||");
    } else if (u == "SYSIBM" && isOp(s, j, ".")) {
      int k = nextSig(s, j + 1);
      if (isW(s, k, "SYSDUMMY1")) {
        auto kids = tokenize("SELECT 'Y' AS IBMREQD");
        s.erase(s.begin() + i + 1, s.begin() + k + 1);
        s[i] = group(std::move(kids));
      }
    } else if (u == "CHAR" && isGroup(s, j)) {
      // CHAR(date, ISO): the format keyword as a string argument.
      auto& k = s[j].kids;
      int l = prevSig(k, static_cast<int>(k.size()));
      int c = prevSig(k, l);
      if (l >= 0 && c >= 0 && isOp(k, c, ",") && k[l].k == K::Word &&
          (k[l].up == "ISO" || k[l].up == "USA" || k[l].up == "EUR" || k[l].up == "JIS" || k[l].up == "LOCAL"))
        k[l] = str(quote(k[l].up));
    } else if ((u == "FINAL" || u == "NEW" || u == "OLD") && isW(s, j, "TABLE")) {
      throw DbError(u + " TABLE is not supported by the embedded database");
    }
  }
}

// Start of the operand that ends at k, or -1.
int operandStart(const std::vector<Node>& s, int k) {
  const Node& n = s[k];
  if (n.k == K::Number || n.k == K::String) return k;
  if (n.k == K::Group) {
    int p = prevSig(s, k);
    if (p >= 0 && plainWord(s[p])) return p;  // a function call
    return k;
  }
  if (n.k == K::Word) {
    if (n.up == "END") {
      int depth = 0;
      for (int x = k; x >= 0; --x) {
        if (isW(s, x, "END")) ++depth;
        else if (isW(s, x, "CASE") && --depth == 0) return x;
      }
      return -1;
    }
    if (n.up == "NULL") return k;
    if (!plainWord(n)) return -1;
    int st = k;
    for (;;) {
      int d = prevSig(s, st);
      int w = prevSig(s, d);
      if (d >= 0 && isOp(s, d, ".") && w >= 0 && s[w].k == K::Word) st = w;
      else break;
    }
    return st;
  }
  return -1;
}

void durations(std::vector<Node>& s) {
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (s[i].k != K::Word || !units().count(s[i].up)) continue;
    int nx = nextSig(s, i + 1);
    if (isGroup(s, nx) || isOp(s, nx, ".")) continue;  // HOUR(x), or a qualified name
    int pd = prevSig(s, i);
    if (isOp(s, pd, ".")) continue;
    int e = pd;
    if (e < 0) continue;
    int ns;
    if (s[e].k == K::Number) ns = e;
    else if (s[e].k == K::Group || plainWord(s[e])) ns = operandStart(s, e);
    else continue;
    if (ns < 0) continue;
    int o = prevSig(s, ns);
    if (!(isOp(s, o, "+") || isOp(s, o, "-"))) continue;  // "expr DAYS" alone is an alias
    // The left operand: the additive expression before the operator.
    int k = prevSig(s, o), start = -1;
    bool expect = true;
    while (k >= 0) {
      if (expect) {
        int os = operandStart(s, k);
        if (os < 0) break;
        start = os;
        expect = false;
        k = prevSig(s, os);
      } else if (s[k].k == K::Op && (s[k].t == "+" || s[k].t == "-" || s[k].t == "*" || s[k].t == "/" || s[k].t == "||")) {
        expect = true;
        k = prevSig(s, k);
      } else {
        break;
      }
    }
    if (start < 0)
      throw DbError("labelled duration " + s[i].t + " without a date, time or timestamp to apply it to");
    std::string unit = s[i].up;
    if (unit.rfind("MICROSECOND", 0) == 0)
      throw DbError("labelled duration MICROSECONDS is not supported by the embedded database");
    std::vector<Node> args(s.begin() + start, s.begin() + o);
    args.push_back(op(","));
    args.insert(args.end(), s.begin() + ns, s.begin() + e + 1);
    args.push_back(op(","));
    args.push_back(str(quote(unit)));
    args.push_back(op(","));
    args.push_back(num(s[o].t == "-" ? "-1" : "1"));
    Node fn = word("th_dur");
    Node g = group(std::move(args));
    s.erase(s.begin() + start, s.begin() + i + 1);
    s.insert(s.begin() + start, {fn, g});
    i = start + 1;
  }
}

void fetchFirst(std::vector<Node>& s) {
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (isW(s, i, "OFFSET")) {
      int n = nextSig(s, i + 1);
      int r = nextSig(s, n + 1);
      if (isW(s, r, "ROW") || isW(s, r, "ROWS"))
        throw DbError("OFFSET n ROWS is not supported by the embedded database");
    }
    if (!isW(s, i, "FETCH")) continue;
    int f = nextSig(s, i + 1);
    if (!(isW(s, f, "FIRST") || isW(s, f, "NEXT"))) continue;
    int x = nextSig(s, f + 1);
    Node n = num("1");
    if (x >= 0 && s[x].k == K::Number) {
      n = s[x];
      x = nextSig(s, x + 1);
    }
    if (!(isW(s, x, "ROW") || isW(s, x, "ROWS"))) throw DbError("malformed FETCH FIRST clause");
    int o = nextSig(s, x + 1);
    if (!isW(s, o, "ONLY")) throw DbError("malformed FETCH FIRST clause");
    s.erase(s.begin() + i + 1, s.begin() + o + 1);
    s[i] = word("LIMIT");
    s.insert(s.begin() + i + 1, {space(), n});
  }
}

bool isIsolation(const std::vector<Node>& s, int i) {
  return isW(s, i, "UR") || isW(s, i, "CS") || isW(s, i, "RS") || isW(s, i, "RR");
}

// Trailing clauses of a DB2 select that mean nothing to one embedded connection.
void trailingClauses(std::vector<Node>& s) {
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    int j = nextSig(s, i + 1);
    bool cut = false;
    if (isW(s, i, "WITH") && isIsolation(s, j)) {
      int after = nextSig(s, j + 1);
      cut = after < 0 || isW(s, after, "USE") || isOp(s, after, ";");
    } else if (isW(s, i, "FOR") && (isW(s, j, "READ") || isW(s, j, "FETCH") || isW(s, j, "UPDATE"))) {
      cut = prevSig(s, i) >= 0;
    } else if (isW(s, i, "OPTIMIZE") && isW(s, j, "FOR")) {
      cut = true;
    }
    if (cut) {
      // Keep a final ";" if any.
      s.erase(s.begin() + i, s.end());
      return;
    }
  }
}

bool orderTerminator(const std::vector<Node>& s, int i) {
  if (s[i].k == K::Op && s[i].t == ";") return true;
  if (s[i].k != K::Word) return false;
  static const std::set<std::string> t = {"LIMIT", "OFFSET", "FETCH", "FOR", "OPTIMIZE",
                                          "UNION", "INTERSECT", "EXCEPT", "MINUS"};
  if (t.count(s[i].up)) return true;
  return s[i].up == "WITH" && isIsolation(s, nextSig(s, i + 1));
}

void nullsOrder(std::vector<Node>& s) {
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    if (!isW(s, i, "ORDER")) continue;
    int by = nextSig(s, i + 1);
    if (!isW(s, by, "BY")) continue;
    int end = by + 1;
    while (end < static_cast<int>(s.size()) && !orderTerminator(s, end)) ++end;
    // Keys, right to left so insertions keep the earlier positions.
    std::vector<int> ends;
    for (int x = by + 1; x < end; ++x)
      if (isOp(s, x, ",")) ends.push_back(x);
    ends.push_back(end);
    for (int e = static_cast<int>(ends.size()) - 1; e >= 0; --e) {
      int ls = prevSig(s, ends[e]);
      if (ls <= by) continue;
      if ((isW(s, ls, "FIRST") || isW(s, ls, "LAST")) && isW(s, prevSig(s, ls), "NULLS")) continue;
      std::vector<Node> add{space(), word("NULLS"), space(), word(isW(s, ls, "DESC") ? "FIRST" : "LAST")};
      s.insert(s.begin() + ls + 1, add.begin(), add.end());
    }
    i = by;
  }
}

bool isSetOp(const std::vector<Node>& s, int i) {
  return isW(s, i, "UNION") || isW(s, i, "INTERSECT") || isW(s, i, "EXCEPT") || isW(s, i, "MINUS");
}

std::vector<Node> selectStarFrom() {
  return {word("SELECT"), space(), op("*"), space(), word("FROM"), space()};
}

// INSERT INTO t [(columns)] (SELECT ...): the query group takes a SELECT * FROM. False for a statement
// that is no INSERT.
bool insertFromQueryGroup(std::vector<Node>& s) {
  int f = nextSig(s, 0);
  if (!isW(s, f, "INSERT")) return false;
  int x = nextSig(s, f + 1);
  if (!isW(s, x, "INTO")) return true;
  x = nextSig(s, x + 1);
  while (x >= 0 && (s[x].k == K::Word || isOp(s, x, "."))) {
    int nx = nextSig(s, x + 1);
    if (s[x].k == K::Word && !isOp(s, nx, ".")) {
      x = nx;
      break;
    }
    x = nx;
  }
  if (isGroup(s, x) && !isQueryGroup(s[x])) x = nextSig(s, x + 1);  // the column list
  if (isGroup(s, x) && isQueryGroup(s[x])) {
    auto pre = selectStarFrom();
    s.insert(s.begin() + x, pre.begin(), pre.end());
  }
  return true;
}

using Members = std::vector<std::pair<int, int>>;  // [begin, end)

// The members of a compound, between its set operators (with their ALL or DISTINCT).
Members compoundMembers(const std::vector<Node>& s, const std::vector<int>& ops) {
  Members members;
  int b = 0;
  for (int o : ops) {
    int after = nextSig(s, o + 1);
    members.push_back({b, o});
    b = (isW(s, after, "ALL") || isW(s, after, "DISTINCT")) ? after + 1 : o + 1;
  }
  members.push_back({b, static_cast<int>(s.size())});
  return members;
}

struct MemberRun {
  int from, to;  // member indexes, inclusive
};

// INTERSECT runs of a mixed compound become one member each (DB2 evaluates INTERSECT first); none
// when the compound is not mixed.
std::vector<MemberRun> intersectRuns(const std::vector<Node>& s, const std::vector<int>& ops, size_t memberCount) {
  bool hasIntersect = false, hasOther = false;
  for (int o : ops) (isW(s, o, "INTERSECT") ? hasIntersect : hasOther) = true;
  std::vector<MemberRun> runs;
  if (!hasIntersect || !hasOther) return runs;
  int st = 0;
  for (size_t m = 0; m < ops.size(); ++m)
    if (!isW(s, ops[m], "INTERSECT")) {
      runs.push_back({st, static_cast<int>(m)});
      st = static_cast<int>(m) + 1;
    }
  runs.push_back({st, static_cast<int>(memberCount) - 1});
  return runs;
}

struct CompoundEdit {
  int pos;
  int kind;  // 0 = prefix "SELECT * FROM" at pos; 1 = wrap range [pos, end)
  int end;
};

// The parenthesised members to prefix and the runs to wrap, by their positions before any insertion.
// `lastTail`: where the last member's trailing ORDER BY / LIMIT starts, which belongs to the whole.
std::vector<CompoundEdit> compoundEdits(const std::vector<Node>& s, const Members& members,
                                        const std::vector<MemberRun>& runs, int lastTail) {
  std::vector<CompoundEdit> edits;
  for (size_t m = 0; m < members.size(); ++m) {
    const auto [mb, me] = members[m];
    int f = nextSig(s, mb);
    if (f < 0 || f >= me || !isGroup(s, f) || !isQueryGroup(s[f])) continue;
    int nx = nextSig(s, f + 1);
    int lim = m + 1 == members.size() ? lastTail : me;
    if (nx >= 0 && nx < lim) continue;  // the group is only part of the member
    edits.push_back({f, 0, 0});
  }
  for (const MemberRun& r : runs) {
    if (r.from == r.to) continue;
    int rb = nextSig(s, members[r.from].first);
    int re = (r.to == static_cast<int>(members.size()) - 1) ? lastTail : members[r.to].second;
    while (re > rb && s[re - 1].k == K::Space) --re;
    edits.push_back({rb, 1, re});
  }
  return edits;
}

// Wraps of ranges come after the member prefixes inside them: by position descending (right to left
// keeps the earlier positions), ranges after the prefixes they contain.
void applyCompoundEdits(std::vector<Node>& s, std::vector<CompoundEdit>& edits) {
  std::sort(edits.begin(), edits.end(), [](const CompoundEdit& a, const CompoundEdit& b) {
    if (a.pos != b.pos) return a.pos > b.pos;
    return a.kind < b.kind;
  });
  for (auto& e : edits) {
    if (e.kind == 0) {
      auto pre = selectStarFrom();
      s.insert(s.begin() + e.pos, pre.begin(), pre.end());
      // Later (lower-position) ranges whose end lies beyond this insertion move.
      for (auto& o : edits)
        if (&o != &e && o.kind == 1 && o.pos <= e.pos && o.end > e.pos) o.end += static_cast<int>(pre.size());
    } else {
      std::vector<Node> inner(s.begin() + e.pos, s.begin() + e.end);
      s.erase(s.begin() + e.pos, s.begin() + e.end);
      auto pre = selectStarFrom();
      pre.push_back(group(std::move(inner)));
      s.insert(s.begin() + e.pos, pre.begin(), pre.end());
    }
  }
}

void compound(std::vector<Node>& s, bool root) {
  std::vector<int> ops;
  for (int i = 0; i < static_cast<int>(s.size()); ++i)
    if (isSetOp(s, i)) {
      if (isW(s, i, "MINUS")) s[i] = word("EXCEPT");
      ops.push_back(i);
    }
  if (ops.empty() && !root) return;
  if (root && ops.empty() && insertFromQueryGroup(s)) return;
  const Members members = compoundMembers(s, ops);
  int lastTail = members.back().second;
  for (int x = members.back().first; x < members.back().second; ++x)
    if (isW(s, x, "ORDER") || isW(s, x, "LIMIT")) {
      lastTail = x;
      break;
    }
  std::vector<CompoundEdit> edits = compoundEdits(s, members, intersectRuns(s, ops, members.size()), lastTail);
  applyCompoundEdits(s, edits);
}

void unsupportedStatements(const std::vector<Node>& s) {
  int f = nextSig(s, 0);
  if (f < 0) throw DbError("empty statement");
  static const std::set<std::string> bad = {"MERGE", "CALL", "LOCK", "DECLARE", "REFRESH", "SET"};
  if (s[f].k == K::Word && bad.count(s[f].up))
    throw DbError("DB2 statement " + s[f].up + " is not supported by the embedded database");
}

void process(std::vector<Node>& s, bool root) {
  for (auto& n : s)
    if (n.k == K::Group) process(n.kids, false);
  registers(s);
  typedLiteralsAndCasts(s);
  miscWords(s);
  durations(s);
  fetchFirst(s);
  if (root) trailingClauses(s);
  nullsOrder(s);
  compound(s, root);
}

// Which slots of a statement must stand in its text rather than be bound: a statement other than a
// query or a change (DDL takes no parameters), every value of an ORDER BY or GROUP BY list (an integer
// there is a column's number), a text after AS or right after an operand (the embedded database
// reads it as a name).
bool bindable(const std::vector<Node>& s) {
  const int f = nextSig(s, 0);
  if (f < 0) return false;
  if (s[f].k == K::Group) return isQueryGroup(s[f]);
  static const std::set<std::string> kinds = {"SELECT", "WITH", "VALUES", "INSERT", "UPDATE", "DELETE", "REPLACE"};
  return s[f].k == K::Word && kinds.count(s[f].up);
}

void markSpliced(std::vector<Node>& s, bool all) {
  static const std::set<std::string> clauseEnd = {"LIMIT",  "OFFSET", "HAVING", "WINDOW", "UNION",     "EXCEPT",
                                                  "MINUS",  "INTERSECT", "SELECT", "FROM", "WHERE", "FETCH",
                                                  "FOR",    "OPTIMIZE",  "ON",     "SET",  "VALUES", "RETURNING"};
  bool keys = all;
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    Node& n = s[i];
    if (n.k == K::Word && !all) {
      if (n.up == "BY" && (isW(s, prevSig(s, i), "ORDER") || isW(s, prevSig(s, i), "GROUP"))) keys = true;
      else if (clauseEnd.count(n.up)) keys = false;
    }
    if (n.k == K::Group) {
      markSpliced(n.kids, keys);
      continue;
    }
    if (n.slot == Slot::None) continue;
    const int p = prevSig(s, i);
    const bool afterOperand = p >= 0 && (s[p].k == K::Group || s[p].k == K::Number || s[p].k == K::String ||
                                         plainWord(s[p]) || isW(s, p, "END"));
    if (keys || isW(s, p, "AS") || (n.k == K::String && afterOperand)) n.spliced = true;
  }
}

// A translated statement shape: text[0] slot[0] text[1] ... slot[n-1] text[n].
struct Shape {
  struct Use {
    Slot slot;
    int literal;  // the statement's literal it takes, or -1
    bool number;  // a number literal
    bool spliced;
  };
  std::vector<std::string> text{std::string()};
  std::vector<Use> slots;
};

void flatten(const std::vector<Node>& seq, Shape& out) {
  for (auto& n : seq) {
    if (n.k == K::Group) {
      out.text.back() += '(';
      flatten(n.kids, out);
      out.text.back() += ')';
    } else if (n.slot != Slot::None) {
      out.slots.push_back({n.slot, n.literal, n.k == K::Number, n.spliced});
      out.text.emplace_back();
    } else {
      out.text.back() += n.t;
    }
  }
}

std::shared_ptr<const Shape> translateShape(const std::string& sql, bool marked) {
  auto tree = buildTree(tokenize(sql, marked));
  unsupportedStatements(tree);
  process(tree, true);
  markSpliced(tree, !bindable(tree));
  auto shape = std::make_shared<Shape>();
  flatten(tree, *shape);
  return shape;
}

// The statement's shape (its string and number literals as marks) and those literals; false when
// the statement has a mark of its own outside a literal (it is then translated as it stands).
bool shapeOf(const std::string& sql, std::string& key, std::vector<std::string_view>& literals) {
  key.reserve(sql.size());
  for (size_t i = 0; i < sql.size();) {
    Lex lex;
    const size_t j = lexToken(sql, i, lex);
    const std::string_view t(sql.data() + i, j - i);
    if (lex == Lex::String && t[0] == '\'') {
      key += kStringMark;
      literals.push_back(t);
    } else if (lex == Lex::Number) {
      key += kNumberMark;
      literals.push_back(t);
    } else if (lex == Lex::Op && (t[0] == kStringMark || t[0] == kNumberMark)) {
      return false;
    } else {
      key += t;
    }
    i = j;
  }
  return true;
}

// Shapes translated so far (the punch's statements, the views' queries: a few hundred at most; a
// full cache starts again rather than keeping a statement shape per list length forever).
class ShapeCache {
 public:
  std::shared_ptr<const Shape> find(const std::string& key) {
    std::lock_guard<std::mutex> g(m_);
    auto it = shapes_.find(key);
    return it == shapes_.end() ? nullptr : it->second;
  }
  void keep(std::string key, std::shared_ptr<const Shape> shape) {
    std::lock_guard<std::mutex> g(m_);
    if (shapes_.size() >= kKept) shapes_.clear();
    shapes_.emplace(std::move(key), std::move(shape));
  }

 private:
  static constexpr size_t kKept = 512;
  std::mutex m_;
  std::unordered_map<std::string, std::shared_ptr<const Shape>> shapes_;
};

ShapeCache& shapeCache() {
  static ShapeCache* c = new ShapeCache;  // used up to the end of the process
  return *c;
}

}  // namespace

namespace {

// The shape of a statement and its own literals (none when it is translated as it stands).
std::shared_ptr<const Shape> shapeAndLiterals(const std::string& sql, std::vector<std::string_view>& literals) {
  std::string key;
  if (!shapeOf(sql, key, literals)) {
    literals.clear();
    return translateShape(sql, false);
  }
  std::shared_ptr<const Shape> shape = shapeCache().find(key);
  if (!shape) {
    shape = translateShape(key, true);
    shapeCache().keep(std::move(key), shape);
  }
  return shape;
}

// A slot's value as the translated text writes it.
std::string slotText(const Shape::Use& u, const std::vector<std::string_view>& literals, const LocalTime& now) {
  const std::string lit = u.literal >= 0 ? std::string(literals[static_cast<size_t>(u.literal)]) : std::string();
  switch (u.slot) {
    case Slot::Literal: return lit;
    case Slot::AsDate: return typedLiteral("DATE", lit);
    case Slot::AsTime: return typedLiteral("TIME", lit);
    case Slot::AsTimestamp: return typedLiteral("TIMESTAMP", lit);
    case Slot::Date: return quote(dt::formatDate(dt::fromLocal(now, dt::Kind::Date)));
    case Slot::Time: return quote(dt::formatTime(dt::fromLocal(now, dt::Kind::Time)));
    case Slot::Timestamp: return quote(dt::formatTimestamp(dt::fromLocal(now, dt::Kind::Timestamp)));
    case Slot::Timezone: return timezoneOffset(now);
    case Slot::None: break;
  }
  return "";
}

bool readsClock(Slot s) { return s == Slot::Date || s == Slot::Time || s == Slot::Timestamp || s == Slot::Timezone; }

// The value a slot's text stands for, as the embedded database would read it; false when only the
// text says it exactly (a number with a fraction or an exponent, or too large for an integer).
bool slotValue(const Shape::Use& u, const std::string& text, Value& v) {
  if (u.number || u.slot == Slot::Timezone) {
    const size_t digits = text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.size() > digits + 18 ||
        text.find_first_not_of("0123456789", digits) != std::string::npos)
      return false;
    v = Value(static_cast<int64_t>(std::stoll(text)));
    return true;
  }
  std::string t;
  t.reserve(text.size());
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    t += text[i];
    if (text[i] == '\'' && text[i + 1] == '\'') ++i;
  }
  v = Value(std::move(t));
  return true;
}

}  // namespace

std::string translateDb2(const std::string& sql, const LocalTime& now) {
  std::vector<std::string_view> literals;
  const std::shared_ptr<const Shape> shape = shapeAndLiterals(sql, literals);
  std::string out;
  out.reserve(sql.size() + 64);
  out += shape->text[0];
  for (size_t k = 0; k < shape->slots.size(); ++k) {
    out += slotText(shape->slots[k], literals, now);
    out += shape->text[k + 1];
  }
  return out;
}

BoundDb2 translateDb2Bound(const std::string& sql, const std::function<LocalTime()>& now) {
  std::vector<std::string_view> literals;
  const std::shared_ptr<const Shape> shape = shapeAndLiterals(sql, literals);
  BoundDb2 b;
  b.sql.reserve(sql.size() + 64);
  b.sql += shape->text[0];
  std::optional<LocalTime> clock;
  for (size_t k = 0; k < shape->slots.size(); ++k) {
    const Shape::Use& u = shape->slots[k];
    if (readsClock(u.slot) && !clock) clock = now();
    std::string text = slotText(u, literals, clock ? *clock : LocalTime{});
    Value v;
    if (!u.spliced && slotValue(u, text, v)) {
      b.values.push_back(std::move(v));
      b.valueTexts.push_back(std::move(text));
      b.sql += '?';
      b.sql += std::to_string(b.values.size());
    } else {
      b.sql += text;
    }
    b.sql += shape->text[k + 1];
  }
  return b;
}

namespace {

// The columns of each table of the embedded schema, in order, with the width of a text column
// (CHAR(n), VARCHAR(n): n bytes; 0 for the others). The embedded schema's widths are DB2's.
struct TableColumns {
  std::vector<std::string> names;
  std::vector<int> widths;
  int width(const std::string& column) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == column) return widths[i];
    return 0;
  }
};

const std::unordered_map<std::string, TableColumns>& schemaTables() {
  static const std::unordered_map<std::string, TableColumns> tables = [] {
    std::unordered_map<std::string, TableColumns> out;
    for (const SchemaFile& f : schemaFiles()) {
      const std::string sql = th::text::upper(schemaSql(f.schema));
      size_t at = 0;
      while ((at = sql.find("CREATE TABLE ", at)) != std::string::npos) {
        const size_t nameEnd = sql.find_first_of(" (", at + 13);
        const size_t bodyEnd = sql.find("\n);", at);
        if (nameEnd == std::string::npos || bodyEnd == std::string::npos) break;
        TableColumns& t = out[std::string(f.schema) + "." + sql.substr(at + 13, nameEnd - at - 13)];
        size_t line = sql.find('\n', nameEnd);
        while (line != std::string::npos && line < bodyEnd) {
          const size_t next = sql.find('\n', line + 1);
          const std::string text = th::text::trim(sql.substr(line + 1, next - line - 1));
          line = next;
          const size_t blank = text.find(' ');
          if (blank == std::string::npos || text.rfind("PRIMARY KEY", 0) == 0 || text.rfind("--", 0) == 0) continue;
          const std::string type = text.substr(blank + 1);
          int width = 0;
          for (const char* kind : {"VARCHAR(", "CHAR("})
            if (type.rfind(kind, 0) == 0) width = std::atoi(type.c_str() + std::strlen(kind));
          t.names.push_back(text.substr(0, blank));
          t.widths.push_back(width);
        }
        at = bodyEnd;
      }
    }
    return out;
  }();
  return tables;
}

// A quoted text literal cut to `width` bytes of its value, never inside a character.
std::string cutLiteral(const std::string& quoted, int width) {
  std::string v;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    v += quoted[i];
    if (quoted[i] == '\'') ++i;
  }
  if (static_cast<int>(v.size()) <= width) return quoted;
  size_t end = static_cast<size_t>(width);
  while (end > 0 && (static_cast<unsigned char>(v[end]) & 0xC0) == 0x80) --end;
  return quote(v.substr(0, end));
}

}  // namespace

std::string fitTextsToColumns(const std::string& sql) {
  if (sql.find('\'') == std::string::npos) return sql;
  struct Tok {
    Lex lex;
    size_t at, end;
  };
  std::vector<Tok> toks;  // the significant tokens
  try {
    for (size_t i = 0; i < sql.size();) {
      Lex lex;
      const size_t j = lexToken(sql, i, lex);
      if (lex != Lex::Space && lex != Lex::Comment) toks.push_back({lex, i, j});
      i = j;
    }
  } catch (const DbError&) {
    return sql;  // not a statement to read: the database says what is wrong with it
  }
  const auto text = [&](size_t k) { return k < toks.size() ? sql.substr(toks[k].at, toks[k].end - toks[k].at) : ""; };
  const auto up = [&](size_t k) { return th::text::upper(text(k)); };
  const auto is = [&](size_t k, const char* t) { return k < toks.size() && up(k) == t; };

  size_t k = 0;
  const bool insert = is(0, "INSERT") && is(1, "INTO");
  if (!insert && !is(0, "UPDATE")) return sql;
  k = insert ? 2 : 1;
  std::string table = up(k++);
  if (is(k, ".")) {
    table += "." + up(k + 1);
    k += 2;
  }
  const auto found = schemaTables().find(table);
  if (found == schemaTables().end()) return sql;
  const TableColumns& columns = found->second;

  std::vector<std::pair<size_t, int>> cuts;  // token, width
  // A value that is one text literal alone is cut to its column.
  const auto value = [&](size_t first, size_t end, const std::string& column) {
    const int width = columns.width(column);
    if (width > 0 && end == first + 1 && toks[first].lex == Lex::String && sql[toks[first].at] == '\'')
      cuts.emplace_back(first, width);
  };
  if (insert) {
    std::vector<std::string> names = columns.names;
    if (is(k, "(")) {
      names.clear();
      for (++k; k < toks.size() && !is(k, ")"); ++k)
        if (!is(k, ",")) names.push_back(up(k));
      ++k;
    }
    if (!is(k, "VALUES")) return sql;
    ++k;
    while (is(k, "(")) {
      size_t column = 0, first = ++k;
      for (int depth = 1; k < toks.size() && depth > 0; ++k) {
        if (is(k, "(")) ++depth;
        if (is(k, ")")) --depth;
        if (depth == 0 || (depth == 1 && is(k, ","))) {
          if (column < names.size()) value(first, k, names[column]);
          ++column;
          first = k + 1;
        }
      }
      if (!is(k, ",")) break;
      ++k;
    }
  } else {
    if (!is(k, "SET")) return sql;
    ++k;
    int depth = 0;
    while (k + 1 < toks.size() && is(k + 1, "=")) {
      const std::string column = up(k);
      size_t first = k += 2;
      for (; k < toks.size(); ++k) {
        if (is(k, "(")) ++depth;
        if (is(k, ")")) --depth;
        if (depth == 0 && (is(k, ",") || is(k, "WHERE"))) break;
      }
      value(first, k, column);
      if (!is(k, ",")) break;
      ++k;
    }
  }
  if (cuts.empty()) return sql;
  std::string out;
  size_t from = 0;
  for (const auto& [tok, width] : cuts) {
    out.append(sql, from, toks[tok].at - from);
    out += cutLiteral(text(tok), width);
    from = toks[tok].end;
  }
  out.append(sql, from, std::string::npos);
  return out;
}

}  // namespace th::db
