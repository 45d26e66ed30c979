/*
 * Stores graded cases as JSON objects, one per line in journal files, and reads them back under
 * strict checks. toLine formats the four decimals through caseTexts, and fromLine accepts only the
 * known fields, integers within range, plain decimal strings and texts free of control bytes. A
 * CaseJournal wraps one path: append adds a line, rows parses every line, and remove and update
 * rewrite the file with the lines of one case dropped or replaced. putBack rebuilds held lines
 * with refusals and reason cleared.
 */
#include "packing/CaseJournal.h"

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "packing/ScaleMessage.h"
#include "platform/db/Sql.h"
#include "platform/sys/Clock.h"
#include "platform/sys/DurableFile.h"
#include "platform/sys/Journal.h"

namespace packing {

using nlohmann::json;

bool isPlainDecimal(const std::string& s) {
  size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  size_t whole = 0, fraction = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      (point ? fraction : whole)++;
    } else {
      return false;
    }
  }
  // Allows an optional leading minus, 1 to 12 whole digits and, after a single point, 1 to 6
  // fraction digits. "-12.5" passes, while ".5", "5.", "1.2.3" and "" all fail.
  return whole >= 1 && whole <= 12 && (!point || (fraction >= 1 && fraction <= 6));
}

CaseTexts caseTexts(const GradedCase& c) {
  CaseTexts t{th::sql::number(c.weight, 3), shortestDecimal(c.minimum), shortestDecimal(c.maximum),
              shortestDecimal(c.target), th::startingText(c.at)};
  // The four texts are checked after formatting, so toLine throws invalid_argument rather than
  // write a line that fromLine would refuse, such as a value with 13 whole digits.
  for (const std::string* d : {&t.weight, &t.minimum, &t.maximum, &t.target})
    if (!isPlainDecimal(*d)) throw std::invalid_argument("not a plain decimal: " + *d);
  return t;
}

std::string toLine(const GradedCase& c) {
  const CaseTexts t = caseTexts(c);
  json j{{"worker", c.worker},   {"scale", c.scale},     {"sku", c.sku},         {"activity", c.activity},
         {"elapsed", c.elapsed}, {"weight", t.weight},   {"minimum", t.minimum}, {"maximum", t.maximum},
         {"target", t.target},   {"at", t.at},           {"index", c.index},     {"alike", c.alike},
         {"event", c.event}};
  // A refusal count and its time are written only when the count is positive, so a line without
  // them reads back as 0 with an empty time.
  if (c.refused > 0) {
    j["refused"] = c.refused;
    j["refusedAt"] = th::startingText(c.refusedAt);
  }
  if (!c.reason.empty()) j["reason"] = c.reason;
  return j.dump();
}

bool fromLine(const std::string& line, GradedCase& c, std::string* why) {
  const auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // With exceptions turned off, bad JSON parses to a discarded value, and is_object rejects it. A
  // malformed line therefore fails instead of throwing.
  json j = json::parse(line, nullptr, false);
  if (!j.is_object()) return fail("not a JSON object");
  static const std::set<std::string> keys = {"worker", "scale",   "sku",     "activity", "elapsed", "weight",
                                             "minimum", "maximum", "target", "at",       "event"};
  static const std::set<std::string> optional = {"index", "alike", "refused", "refusedAt", "firstRefused", "reason"};
  // Any key outside both sets fails the whole line. kLineFields lists the same 17 names.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!keys.count(it.key()) && !optional.count(it.key())) return fail("unknown field " + it.key());
  for (const auto& k : keys)
    if (!j.contains(k)) return fail("missing field " + k);
  // The value must be a JSON integer, so 3.0 fails. out is written before the range check, so a
  // field that fails may still be left set.
  const auto integer = [&](const char* key, std::int64_t low, std::int64_t high, std::int64_t& out) {
    if (!j[key].is_number_integer()) return false;
    out = j[key].get<std::int64_t>();
    return out >= low && out <= high;
  };
  if (!integer("worker", 0, 99999999, c.worker) || !integer("scale", 0, 9999, c.scale) ||
      !integer("sku", 0, 999999999, c.sku) || !integer("activity", 0, 999999, c.activity) ||
      !integer("elapsed", 0, 2147483647, c.elapsed))
    return fail("a number out of its range");
  // Lines held before cases carried their index are the first of their second.
  c.index = 0;
  if (j.contains("index") && !integer("index", 0, 999999, c.index)) return fail("a number out of its range");
  c.alike = 0;
  if (j.contains("alike") && !integer("alike", 0, 999999, c.alike)) return fail("a number out of its range");
  std::int64_t refused = 0;
  if (j.contains("refused") && !integer("refused", 0, 1000000, refused)) return fail("a number out of its range");
  c.refused = static_cast<int>(refused);
  c.refusedAt = {};
  // Lines held before the refusals were counted as the punches' are name the first one instead.
  const char* when = j.contains("refusedAt") ? "refusedAt" : "firstRefused";
  if (c.refused > 0 && (!j.contains(when) || !j[when].is_string() || !th::parseStarting(j[when].get<std::string>(), c.refusedAt)))
    return fail("bad time of the last refusal");
  c.reason.clear();
  if (j.contains("reason")) {
    // The reason may have at most 2000 bytes and no byte below 0x20, so tabs and newlines are
    // refused. Bytes of 0x80 and above pass because each char is read as unsigned.
    if (!j["reason"].is_string() || j["reason"].get<std::string>().size() > 2000) return fail("bad reason");
    c.reason = j["reason"].get<std::string>();
    for (unsigned char ch : c.reason)
      if (ch < 0x20) return fail("bad reason");
  }
  // Each decimal must be a JSON string: "1.25" passes but the number 1.25 fails. If parseDecimal
  // yields nothing, the field is set to 0.
  for (auto [key, out] : {std::pair{"weight", &c.weight}, {"minimum", &c.minimum}, {"maximum", &c.maximum},
                          {"target", &c.target}}) {
    if (!j[key].is_string() || !isPlainDecimal(j[key].get<std::string>())) return fail(std::string("bad ") + key);
    *out = parseDecimal(j[key].get<std::string>()).value_or(0);
  }
  if (!j["at"].is_string() || !th::parseStarting(j["at"].get<std::string>(), c.at)) return fail("bad time");
  // The event may have at most 200 bytes and follows the same control-byte rule as the reason.
  if (!j["event"].is_string() || j["event"].get<std::string>().size() > 200) return fail("bad event text");
  c.event = j["event"].get<std::string>();
  for (unsigned char ch : c.event)
    if (ch < 0x20) return fail("bad event text");
  return true;
}

// A case is identified by scale, time and index only. update therefore finds the stored line even
// after the weight or the refusals change.
bool sameCase(const GradedCase& a, const GradedCase& b) {
  return a.scale == b.scale && a.at == b.at && a.index == b.index;
}

// Weights are compared through their three-place text rather than as doubles.
bool sameValues(const GradedCase& a, const GradedCase& b) {
  return a.scale == b.scale && a.at == b.at && a.sku == b.sku && a.elapsed == b.elapsed &&
         th::sql::number(a.weight, 3) == th::sql::number(b.weight, 3);
}

namespace {
const std::set<std::string> kLineFields = {"worker",  "scale",  "sku", "activity", "elapsed", "weight",
                                           "minimum", "maximum", "target", "at", "index", "alike",
                                           "event",   "refused", "refusedAt", "firstRefused", "reason"};
}  // namespace

std::vector<th::PutBack> CaseJournal::putBack(const std::string& databaseName) {
  return th::putBackRows("Grading", "RetryCases", databaseName,
                         [](const std::string& line, std::string& held, std::string& key, std::string* why,
                            std::vector<std::string>* ignored) {
                           GradedCase c;
                           if (!fromLine(th::withKnownFields(line, kLineFields, ignored), c, why)) return false;
                           // The refusals and reason are cleared before the held line is rebuilt.
                           // The key joins the same three values that sameCase compares, for
                           // example "12 <time> 0".
                           c.refused = 0;
                           c.refusedAt = {};
                           c.reason.clear();
                           held = toLine(c);
                           key = std::to_string(c.scale) + " " + th::startingText(c.at) + " " + std::to_string(c.index);
                           return true;
                         });
}

std::vector<std::string> CaseJournal::putBackPaths(const std::string& databaseName) {
  return th::putBackPaths("Grading", "RetryCases", databaseName);
}

CaseJournal CaseJournal::forDatabase(const std::string& databaseName) {
  return CaseJournal(th::journalPath("Grading", databaseName));
}

CaseJournal CaseJournal::ofThisTerminal(const std::string& databaseName) {
  return CaseJournal(th::journalOfThisTerminal("Grading", databaseName));
}

std::vector<CaseJournal> CaseJournal::allOfThisTerminal(const std::string& databaseName) {
  std::vector<CaseJournal> out;
  for (std::string& path : th::journalsOfThisTerminal("Grading", databaseName)) out.emplace_back(std::move(path));
  return out;
}

// The rejected journal is placed beside this one under "RejectedCases".
CaseJournal CaseJournal::rejected() const { return CaseJournal(th::journalBeside(path_, "RejectedCases")); }

void CaseJournal::append(const GradedCase& c) { th::appendDurably(path_, toLine(c)); }

// A missing or unreadable file counts as empty, just as a file of zero length does.
bool CaseJournal::empty() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  return ec || size == 0;
}

std::vector<GradedCase> CaseJournal::rows(std::vector<std::string>* setAside) {
  std::vector<GradedCase> out;
  th::strictJournalLines(
      path_,
      [&](const std::string& l, std::string* why) {
        GradedCase c;
        if (!fromLine(l, c, why)) return false;
        out.push_back(std::move(c));
        return true;
      },
      setAside);
  return out;
}

namespace {
// The journal's lines with that case's lines replaced by `with` once (left out when it is empty).
void replaceCase(const std::string& path, const GradedCase& c, const std::string& with) {
  std::vector<std::string> keep;
  bool found = false;
  for (auto& l : th::readJournal(path)) {
    GradedCase h;
    // Lines that fail to parse are never matched and are kept unchanged.
    if (fromLine(l, h) && sameCase(h, c)) {
      // Only the first match is replaced, and any later line of the same case is dropped. With an
      // empty `with`, every match is dropped.
      if (!found && !with.empty()) keep.push_back(with);
      found = true;
      continue;
    }
    keep.push_back(std::move(l));
  }
  // The file is rewritten only on a match, so removing or updating an unknown case leaves it
  // untouched.
  if (found) th::rewriteDurably(path, keep);
}
}  // namespace

void CaseJournal::remove(const GradedCase& c) { replaceCase(path_, c, ""); }

void CaseJournal::update(const GradedCase& c) { replaceCase(path_, c, toLine(c)); }

}  // namespace packing
