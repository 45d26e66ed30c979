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

namespace {

// The walk of a team board: the teams in the list's order, each a heading and its workers' rows, the
// columns filled top to bottom.
class BoardWalk {
 public:
  BoardWalk(const std::vector<RosterRow>& roster, const std::string& teams, int kind, int panelWidth,
            int clientHeight)
      : roster_(roster), n_(roster.size()), kind_(kind), maxY_(clientHeight - 58), list_(teams + ",-1") {
    int columns = 4;
    if (list_.size() >= 3 && list_[0] == '-' && list_[1] >= '1' && list_[1] <= '6' && list_[2] == ',')
      columns = list_[1] - '0';
    b_.colW = std::max((panelWidth - 8) / columns, 256);
    b_.m = (b_.colW - 105) / 5;
  }

  BoardLayout run() {
    while (!done_) {
      const bool sameTeam = cur_ < n_ && roster_[cur_].team == team_;
      if (!sameTeam) nextTeam();
      if (!done_ && cur_ < n_) addWorker();
      else if (!done_) done_ = list_.empty();
    }
    finishHeading();
    const double ratio = b_.expected == 0 ? 0.0 : b_.present * 100.0 / b_.expected;
    b_.totals = "Total Workers Expected: " + std::to_string(b_.expected) +
                "     Total Workers Present: " + std::to_string(b_.present) +
                "     Total Workers Absent: " + std::to_string(b_.expected - b_.present) +
                "     Attendance Ratio: " + th::formatNumber(ratio, "#,##0.0") + " %";
    return b_;
  }

 private:
  // The list's next team that has rows in the roster, and its heading; the list's elements of no
  // team with rows go by, and the end of the list ends the walk.
  void nextTeam() {
    team_ = -1;
    bool found = false;
    while ((cur_ >= n_ || roster_[cur_].team != team_) && !list_.empty()) {
      const std::string element = list_.substr(0, list_.find(','));
      long long number = 0;
      size_t at = n_;
      if (elementNumber(element, number))
        for (size_t r = 0; r < n_; ++r)
          if (roster_[r].team == number) {
            at = r;
            break;
          }
      if (at < n_) {
        cur_ = at;
        found = true;
        notCounted_ = element.find('.') != std::string::npos;
        team_ = number;
        if (element.find('+') != std::string::npos) y_ = 9999;
        if (y_ != 30) y_ += 15;
        if (y_ >= maxY_ - 90) {
          y_ = 30;
          x_ += b_.colW;
        }
      } else {
        list_ = dropFirst(list_);
        if (list_ == "-1") {
          list_.clear();
          done_ = true;
        }
      }
    }
    if (!found || done_) return;
    list_ = dropFirst(list_);
    if (list_ == "-1") list_.clear();
    finishHeading();
    BoardRow h;
    h.heading = true;
    h.x = x_;
    h.y = y_;
    h.name = " " + roster_[cur_].teamName;
    h.back = th::clMaroon;
    heading_ = static_cast<int>(b_.rows.size());
    b_.rows.push_back(h);
    teamTotal_ = teamPresent_ = 0;
    y_ += 18;
  }

  // The row of the worker at the cursor; the walk ends at the pool's size or the list's last team.
  void addWorker() {
    const RosterRow& r = roster_[cur_];
    ++teamTotal_;
    if (!notCounted_) ++b_.expected;
    BoardRow w;
    w.x = x_;
    w.y = y_;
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
      ++teamPresent_;
      if (!notCounted_) ++b_.present;
      w.back = (w.activity == " Punch Out" || w.activity == " Out Punch") ? DarkNavy : Purple;
    }
    // Absentees only: a present worker's row is hidden and the next row takes its place.
    w.hidden = kind_ == akAbsentees && r.started;
    b_.rows.push_back(w);
    if (kind_ != akAbsentees || !r.started) y_ += 16;
    if (y_ > maxY_) {
      y_ = 30;
      x_ += b_.colW;
    }
    ++cur_;
    if (static_cast<int>(b_.rows.size()) >= TAttendance::PoolSize - 1 ||
        (list_.empty() && (cur_ >= n_ || roster_[cur_].team != team_)))
      done_ = true;
  }

  // The heading being counted takes its team's figures.
  void finishHeading() {
    if (heading_ < 0) return;
    BoardRow& h = b_.rows[static_cast<size_t>(heading_)];
    if (kind_ == akAbsentees)
      h.name += "     " + std::to_string(teamTotal_ - teamPresent_) + " Away";
    else
      h.name += "     " + std::to_string(teamPresent_) + " / " + std::to_string(teamTotal_);
  }

  const std::vector<RosterRow>& roster_;
  const size_t n_;
  const int kind_;
  const int maxY_;
  std::string list_;
  BoardLayout b_;
  int x_ = 2, y_ = 30;
  long long team_ = -1;
  int heading_ = -1;  // row of the heading being counted
  int teamTotal_ = 0, teamPresent_ = 0;
  bool notCounted_ = false, done_ = false;
  size_t cur_ = 0;
};

}  // namespace

BoardLayout layoutBoard(const std::vector<RosterRow>& roster, const std::string& teams, int kind, int panelWidth,
                        int clientHeight) {
  return BoardWalk(roster, teams, kind, panelWidth, clientHeight).run();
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
