// The team board: where every heading and worker of the roster lands, and what each row says.
#include <cmath>
#include <cstdlib>

#include "platform/sys/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Grid.h"
#include "supervisor/Attendance.h"

namespace {

constexpr th::Argb Purple = th::argb(128, 0, 128), DarkNavy = th::argb(0, 0, 64);

// A team list element read as a decimal number, truncated; false when it is no number.
bool elementNumber(const std::string& element, long long& out) {
  std::string s = th::text::trim(element);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || !std::isfinite(d) || std::fabs(d) > 2e9) return false;
  out = static_cast<long long>(std::trunc(d));
  return true;
}

// Drops the list's first element: the trimmed rest after the first ",", "" when there is none.
std::string dropFirst(const std::string& list) {
  const size_t comma = list.find(',');
  return comma == std::string::npos ? std::string() : th::text::trim(list.substr(comma + 1));
}

std::string pathText(const RosterRow& r) {
  const std::string s = "00" + r.path;
  const size_t from = r.path.empty() ? 0 : r.path.size() - 1;
  std::string text = " " + r.ghName + "-" + s.substr(std::min(from, s.size()), 3);
  if (text == " -00") text = " -";
  const std::string mod = th::text::trim(r.modifier);
  if (!mod.empty()) {
    if (mod.find('+') != std::string::npos)
      text += "+";
    else if (mod != "KWX" && mod != "KWX2" && mod != "KWXCLOCK" && mod != "KWXAUTO" && mod != "CLOCK")
      text += "***";  // written or edited outside the terminals
  }
  return text;
}

}  // namespace

AttendanceScreen parseAttendanceScreen(const std::string& response) {
  AttendanceScreen s;
  const size_t colon = response.find(':');
  s.teams = th::text::trim(response.substr(0, colon));
  if (colon != std::string::npos) s.caption = th::text::trim(response.substr(colon + 1, 100));
  if (s.teams.empty()) s.teams = "-1";
  return s;
}

std::string teamListSql(const std::string& teams, std::vector<std::string>* rejected) {
  std::string out;
  size_t from = 0;
  while (from <= teams.size()) {
    size_t comma = teams.find(',', from);
    if (comma == std::string::npos) comma = teams.size();
    const std::string element = th::text::trim(teams.substr(from, comma - from));
    long long n = 0;
    if (elementNumber(element, n)) {
      if (!out.empty()) out += ",";
      out += std::to_string(n);
    } else if (!element.empty() && rejected) {
      rejected->push_back(element);
    }
    from = comma + 1;
  }
  return out.empty() ? "-1" : out;
}

BoardLayout layoutBoard(const std::vector<RosterRow>& roster, const std::string& teams, int kind, int panelWidth,
                        int clientHeight) {
  BoardLayout b;
  int x = 2, y = 30;
  const int maxY = clientHeight - 58;
  long long team = -1;
  int heading = -1;  // row of the heading being counted
  int teamTotal = 0, teamPresent = 0;
  bool notCounted = false, done = false;
  std::string list = teams + ",-1";

  int columns = 4;
  if (list.size() >= 3 && list[0] == '-' && list[1] >= '1' && list[1] <= '6' && list[2] == ',') columns = list[1] - '0';
  b.colW = std::max((panelWidth - 8) / columns, 256);
  b.m = (b.colW - 105) / 5;

  auto finishHeading = [&] {
    if (heading < 0) return;
    BoardRow& h = b.rows[static_cast<size_t>(heading)];
    if (kind == akAbsentees)
      h.name += "     " + std::to_string(teamTotal - teamPresent) + " Away";
    else
      h.name += "     " + std::to_string(teamPresent) + " / " + std::to_string(teamTotal);
  };

  size_t cur = 0;
  const size_t n = roster.size();
  while (!done) {
    const bool sameTeam = cur < n && roster[cur].team == team;
    if (!sameTeam) {
      team = -1;
      bool found = false;
      while ((cur >= n || roster[cur].team != team) && !list.empty()) {
        const std::string element = list.substr(0, list.find(','));
        long long number = 0;
        size_t at = n;
        if (elementNumber(element, number))
          for (size_t r = 0; r < n; ++r)
            if (roster[r].team == number) {
              at = r;
              break;
            }
        if (at < n) {
          cur = at;
          found = true;
          notCounted = element.find('.') != std::string::npos;
          team = number;
          if (element.find('+') != std::string::npos) y = 9999;
          if (y != 30) y += 15;
          if (y >= maxY - 90) {
            y = 30;
            x += b.colW;
          }
        } else {
          list = dropFirst(list);
          if (list == "-1") {
            list.clear();
            done = true;
          }
        }
      }
      if (found && !done) {
        list = dropFirst(list);
        if (list == "-1") list.clear();
        finishHeading();
        BoardRow h;
        h.heading = true;
        h.x = x;
        h.y = y;
        h.name = " " + roster[cur].teamName;
        h.back = th::clMaroon;
        heading = static_cast<int>(b.rows.size());
        b.rows.push_back(h);
        teamTotal = teamPresent = 0;
        y += 18;
      }
    }
    if (!done && cur < n) {
      const RosterRow& r = roster[cur];
      ++teamTotal;
      if (!notCounted) ++b.expected;
      BoardRow w;
      w.x = x;
      w.y = y;
      w.name = r.fullName;
      w.activity = r.name == "Not Present" ? " " : " " + r.name;
      w.path = pathText(r);
      w.time = " " + r.startText;
      if (r.startText.empty() || r.startText == "00:00") w.time = " -";
      if (!r.started) {
        w.back = th::clBlack;
        if (r.onLeave) {
          w.leave = true;
          w.activity = r.leaveReason;
        }
      } else {
        ++teamPresent;
        if (!notCounted) ++b.present;
        w.back = (w.activity == " Punch Out" || w.activity == " Out Punch") ? DarkNavy : Purple;
      }
      // Absentees only: a present worker's row is hidden and the next row takes its place.
      w.hidden = kind == akAbsentees && r.started;
      b.rows.push_back(w);
      if (kind != akAbsentees || !r.started) y += 16;
      if (y > maxY) {
        y = 30;
        x += b.colW;
      }
      ++cur;
      if (static_cast<int>(b.rows.size()) >= TAttendance::PoolSize - 1 ||
          (list.empty() && (cur >= n || roster[cur].team != team)))
        done = true;
    } else if (!done) {
      done = list.empty();
    }
  }
  finishHeading();

  const double ratio = b.expected == 0 ? 0.0 : b.present * 100.0 / b.expected;
  b.totals = "Total Workers Expected: " + std::to_string(b.expected) +
             "     Total Workers Present: " + std::to_string(b.present) +
             "     Total Workers Absent: " + std::to_string(b.expected - b.present) +
             "     Attendance Ratio: " + th::formatNumber(ratio, "#,##0.0") + " %";
  return b;
}

std::string certificationCellText(const std::string& text) {
  if (text == "0") return "";
  if (text == "1") return "N";
  if (text == "2") return "E";
  if (text == "3") return "Y";
  return text;
}

std::string dayCellText(const std::string& text) {
  if (text == "0.00" || text.empty()) return "";
  const size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos && text[first] == '-') return "Y";  // a non-tracked worker was there
  const size_t point = text.find('.');
  if (point == std::string::npos || point + 3 > text.size()) return text;
  const int hundredths = std::atoi(text.substr(point + 1, 2).c_str());
  std::string out = text.substr(0, point);
  if (hundredths >= 75) out += "\xC2\xBE";       // three quarters
  else if (hundredths >= 50) out += "\xC2\xBD";  // a half
  else if (hundredths >= 25) out += "\xC2\xBC";  // a quarter
  for (int i = 0; i < 2 && !out.empty() && out[0] == '0'; ++i) out.erase(0, 1);
  return out;
}
