/*
 * Held punches are kept as one JSON object per line in a file of this terminal: toLine writes a
 * row, and fromLine reads one back, refusing any missing or unknown key, wrong type, out-of-range
 * number or non-plain text and naming the first fault. append adds one line through
 * th::appendDurably, while update, remove and expand read every line, match rows with samePunch
 * (all punch values plus the team) and hand the whole file to th::rewriteDurably. rows() reads the
 * lines through fromLine, passing each refused line's reason to th::strictJournalLines with
 * setAside. putBack turns lines of "Retry" files back into rows with their refusal state cleared.
 */
#include "punch/PunchJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "platform/sys/DurableFile.h"
#include "platform/sys/Paths.h"

namespace punch {

namespace {

// Journal texts are shown in logs only; anything that is not plain printable text is refused.
bool plainText(const std::string& s, size_t most) {
  // Length is checked first; after that any byte below 0x20 or the DEL byte fails, while bytes of
  // 0x80 and up pass, so UTF-8 names survive.
  if (s.size() > most) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

using json = nlohmann::json;

// One object serves toLine, identity and samePunch, so a key added or renamed here changes how
// rows are matched as well as what is written, and punchOf must be given the same key set.
json punchJson(const Punch& p) {
  return {{"worker", p.worker},         {"activity", p.activity}, {"greenhouse", p.greenhouse},
          {"phase", p.phase},           {"path", p.path},         {"partial", p.partial},
          {"quantity", p.quantity},     {"sku", p.sku},           {"station", p.station},
          {"fingerprint", p.fingerprint}, {"starting", startingText(p.starting)}};
}

// Every key present, none other, each of its type and range; throws std::invalid_argument naming
// the first that is not.
void requireKeys(const json& j, const std::set<std::string>& required, const std::set<std::string>& optional,
                 const char* what) {
  // Only presence and unknown keys are checked here; types and ranges are left to integerOf,
  // textOf and the callers.
  if (!j.is_object()) throw std::invalid_argument(std::string(what) + " is not an object");
  for (const auto& k : required)
    if (!j.contains(k)) throw std::invalid_argument(std::string(what) + " has no \"" + k + "\"");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!required.count(it.key()) && !optional.count(it.key()))
      throw std::invalid_argument(std::string(what) + " has an unknown field \"" + it.key() + "\"");
}

// A float such as 3.0 fails the whole-number test, and the bounds are inclusive: "worker": 0 fails
// against a low of 1, while "activity": 0 passes.
std::int64_t integerOf(const json& j, const char* key, std::int64_t low, std::int64_t high) {
  const json& v = j.at(key);
  if (!v.is_number_integer()) throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number");
  const std::int64_t n = v.get<std::int64_t>();
  if (n < low || n > high) throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
  return n;
}

std::string textOf(const json& j, const char* key, size_t most) {
  const json& v = j.at(key);
  if (!v.is_string() || !plainText(v.get<std::string>(), most))
    throw std::invalid_argument(std::string("\"") + key + "\" is not a plain text");
  return v.get<std::string>();
}

constexpr std::int64_t kLargest = 999999999999LL;  // twelve digits: more than any number a caption holds

Punch punchOf(const json& j) {
  requireKeys(j,
              {"worker", "activity", "greenhouse", "phase", "path", "partial", "quantity", "sku", "station",
               "fingerprint", "starting"},
              {}, "the punch");
  Punch p;
  p.worker = integerOf(j, "worker", 1, kLargest);
  p.activity = integerOf(j, "activity", 0, kLargest);
  p.greenhouse = integerOf(j, "greenhouse", 0, kLargest);
  p.phase = integerOf(j, "phase", 0, kLargest);
  p.path = integerOf(j, "path", 0, kLargest);
  p.partial = integerOf(j, "partial", 0, kLargest);
  p.quantity = integerOf(j, "quantity", 0, kLargest);
  p.sku = textOf(j, "sku", 200);
  p.station = integerOf(j, "station", 0, kLargest);
  if (!j.at("fingerprint").is_boolean()) throw std::invalid_argument("\"fingerprint\" is not true or false");
  p.fingerprint = j.at("fingerprint").get<bool>();
  // The time text is capped at 19 characters before parseStarting sees it; startingText on the
  // write side must stay within that.
  if (!parseStarting(textOf(j, "starting", 19), p.starting))
    throw std::invalid_argument("\"starting\" is not a time");
  return p;
}

ChecklistAnswers checklistOf(const json& j) {
  requireKeys(j, {"group", "checklist", "bin", "answers", "typed", "expected", "event"}, {}, "the checklist");
  ChecklistAnswers c;
  c.group = integerOf(j, "group", 0, kLargest);
  c.checklist = integerOf(j, "checklist", 0, kLargest);
  c.bin = integerOf(j, "bin", 0, kLargest);
  // typed may hold at most kChecklistAnswerRows characters, each a digit.
  c.typed = textOf(j, "typed", kChecklistAnswerRows);
  for (unsigned char ch : c.typed)
    if (!std::isdigit(ch)) throw std::invalid_argument("\"typed\" is not digits");
  c.expected = integerOf(j, "expected", 0, kChecklistAnswerRows);
  c.event = textOf(j, "event", 4000);
  const json& a = j.at("answers");
  // The answer list must have one pair per typed digit: typed "312" needs exactly three pairs, and
  // two or four are refused.
  if (!a.is_array() || a.size() > static_cast<size_t>(kChecklistAnswerRows) || a.size() != c.typed.size())
    throw std::invalid_argument("\"answers\" is not a list of the answers typed");
  for (const json& pair : a) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
      throw std::invalid_argument("an answer is not a question and its answer");
    const std::int64_t q = pair[0].get<std::int64_t>(), v = pair[1].get<std::int64_t>();
    // Both the question and its answer share the range 0 to kLargest.
    if (q < 0 || q > kLargest || v < 0 || v > kLargest) throw std::invalid_argument("an answer is out of range");
    c.answers.emplace_back(q, v);
  }
  return c;
}

}  // namespace

std::string toLine(const HeldPunch& h) {
  json j = {{"punch", punchJson(h.punch)}, {"refused", h.refused}, {"event", h.event}};
  if (h.checklist) {
    const ChecklistAnswers& c = *h.checklist;
    json answers = json::array();
    for (auto [q, a] : c.answers) answers.push_back({q, a});
    j["checklist"] = {{"group", c.group},   {"checklist", c.checklist}, {"bin", c.bin},    {"answers", answers},
                      {"typed", c.typed},   {"expected", c.expected},   {"event", c.event}};
  }
  if (!h.reason.empty()) j["reason"] = h.reason;
  // Optional fields are written only when they differ from their defaults, so a fresh row's line
  // holds just punch, refused and event, and fromLine leaves the absent ones at their defaults.
  if (h.refusedAt != th::SystemTime{}) j["refusedAt"] = startingText(h.refusedAt);
  if (h.answersAt) j["answersAt"] = h.answersAt;
  if (h.told) j["told"] = true;
  if (h.alerted) j["alerted"] = true;
  if (h.team >= 0) j["team"] = h.team;
  return j.dump();
}

bool fromLine(const std::string& line, HeldPunch& h, std::string* why) {
  // Parsing with exceptions off yields a discarded value for broken or truncated text; that case
  // is raised inside the try so every fault ends in the same false return with why filled.
  const json j = json::parse(line, nullptr, false);
  try {
    if (j.is_discarded()) throw std::invalid_argument("not a complete JSON line");
    requireKeys(j, {"punch", "refused", "event"}, {"checklist", "reason", "team", "refusedAt", "answersAt", "told", "alerted"},
                "the line");
    HeldPunch out;
    out.punch = punchOf(j.at("punch"));
    // A count above 1000 makes the whole line unreadable rather than being clamped.
    out.refused = static_cast<int>(integerOf(j, "refused", 0, 1000));
    out.event = textOf(j, "event", 4000);
    if (j.contains("checklist")) out.checklist = checklistOf(j.at("checklist"));
    if (j.contains("reason")) out.reason = textOf(j, "reason", 2000);
    if (j.contains("team")) out.team = integerOf(j, "team", 0, kLargest);
    if (j.contains("refusedAt") && !parseStarting(textOf(j, "refusedAt", 19), out.refusedAt))
      throw std::invalid_argument("\"refusedAt\" is not a time");
    // Zero is never written (toLine omits it), so a stored answersAt must be at least 1.
    if (j.contains("answersAt")) out.answersAt = integerOf(j, "answersAt", 1, kLargest);
    for (auto [key, flag] : {std::pair{"told", &out.told}, std::pair{"alerted", &out.alerted}}) {
      if (!j.contains(key)) continue;
      if (!j.at(key).is_boolean()) throw std::invalid_argument(std::string("\"") + key + "\" is not true or false");
      *flag = j.at(key).get<bool>();
    }
    // The caller's row is replaced only after every check passed; on failure h keeps what it held.
    h = std::move(out);
    return true;
  } catch (const std::exception& ex) {
    if (why) *why = ex.what();
    return false;
  }
}

PunchJournal PunchJournal::forDatabase(const std::string& databaseName, const std::string& kind) {
  return PunchJournal(journalPath(kind, databaseName));
}

PunchJournal PunchJournal::ofThisTerminal(const std::string& databaseName) {
  return PunchJournal(th::journalOfThisTerminal("Punches", databaseName));
}

std::vector<PunchJournal> PunchJournal::allOfThisTerminal(const std::string& databaseName) {
  std::vector<PunchJournal> out;
  for (std::string& path : th::journalsOfThisTerminal("Punches", databaseName)) out.emplace_back(std::move(path));
  return out;
}

PunchJournal PunchJournal::rejected() const { return PunchJournal(th::journalBeside(path_, "Rejected")); }

namespace {
const std::set<std::string> kLineFields = {"punch", "refused", "event", "checklist", "reason", "team",
                                           "refusedAt", "answersAt", "told", "alerted"};
}  // namespace

// The key joins the full punch with its team, so a worker's own punch and a team punch of the same
// second get different keys.
std::string identity(const HeldPunch& h) { return punchJson(h.punch).dump() + " team " + std::to_string(h.team); }

std::vector<th::PutBack> PunchJournal::putBack(const std::string& databaseName) {
  return th::putBackRows("Punches", "Retry", databaseName,
                         [](const std::string& line, std::string& held, std::string& key, std::string* why,
                            std::vector<std::string>* ignored) {
                           HeldPunch h;
                           // Fields outside kLineFields are dropped before parsing, with their
                           // names collected in ignored; the refusal count, its time, reason and
                           // answersAt are then reset so the row is tried as a new one.
                           if (!fromLine(th::withKnownFields(line, kLineFields, ignored), h, why)) return false;
                           h.refused = 0;
                           h.refusedAt = {};
                           h.reason.clear();
                           h.answersAt = 0;
                           held = toLine(h);
                           key = identity(h);
                           return true;
                         });
}

std::vector<std::string> PunchJournal::putBackPaths(const std::string& databaseName) {
  return th::putBackPaths("Punches", "Retry", databaseName);
}

bool countRefusal(HeldPunch& h, th::SystemTime now) { return th::countRefusal(h.refused, h.refusedAt, now); }

void PunchJournal::append(const HeldPunch& row) { th::appendDurably(path_, toLine(row)); }

bool PunchJournal::empty() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(path_, ec);
  // A file that cannot be measured, for instance one not yet created, counts as empty.
  return ec || size == 0;
}

std::vector<std::string> PunchJournal::lines() const { return th::readJournal(path_); }

void PunchJournal::rewrite(const std::vector<std::string>& keep) { th::rewriteDurably(path_, keep); }

std::vector<HeldPunch> PunchJournal::rows(std::vector<std::string>* setAside) {
  std::vector<HeldPunch> out;
  th::strictJournalLines(
      path_,
      [&](const std::string& l, std::string* why) {
        HeldPunch r;
        if (!fromLine(l, r, why)) return false;
        out.push_back(std::move(r));
        return true;
      },
      setAside);
  return out;
}

namespace {
// A line fromLine cannot read never matches, so update and expand carry it over unchanged.
bool samePunch(const std::string& line, const Punch& p, std::int64_t team) {
  HeldPunch h;
  if (!fromLine(line, h)) return false;
  // By every value: two punches of one worker in one second (his own and a team punch) are two.
  return h.team == team && punchJson(h.punch) == punchJson(p);
}
}  // namespace

// Removal is an expand with no members: every matching line is dropped, and the file is not
// rewritten when none matched.
void PunchJournal::remove(const Punch& p, std::int64_t team) { expand(HeldPunch{p, {}, 0, "", "", team}, {}); }

// Every matching line is replaced, and the file is rewritten even when nothing matched.
void PunchJournal::update(const HeldPunch& row) {
  auto all = lines();
  for (auto& l : all)
    if (samePunch(l, row.punch, row.team)) l = toLine(row);
  rewrite(all);
}

void PunchJournal::expand(const HeldPunch& entry, const std::vector<HeldPunch>& members) {
  auto all = lines();
  std::vector<std::string> keep;
  bool found = false;
  for (auto& l : all) {
    if (samePunch(l, entry.punch, entry.team)) {
      // Members take the place of the first matching line and later matches are dropped: lines A,
      // T, B, T expanded with M1, M2 become A, M1, M2, B.
      if (!found) {
        for (const HeldPunch& m : members) keep.push_back(toLine(m));
      }
      found = true;
      continue;
    }
    keep.push_back(std::move(l));
  }
  // Without a matching entry the file is left untouched and the members are not written at all.
  if (found) rewrite(keep);
}

}  // namespace punch
