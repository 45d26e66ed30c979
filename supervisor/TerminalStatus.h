#pragma once
// The terminal status screen ("91" + view digit): every terminal of the site as a box on a map laid out
// by KWX2.LUTS group 30, coloured by its last check-in row of KWX2.TALLYHORN_CURRENT, with the captions,
// lines and labels of the layout around it. The rules (layout text, colours, texts, summary) are plain
// functions; StatusMap loads the records of StatusObjects and paints them on the punch screen.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/Clock.h"
#include "platform/ui/Bitmap32.h"
#include "punch/Employee.h"
#include "supervisor/MenuModel.h"

// One element of the terminal status screen, in reference units.
struct TStatusObject {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
  int Kind = 0;  // 0 empty slot; 1 nothing drawn; 2, 3 terminal box; 4 text on silver; 5 line; 10 caption
  int ColorCode = 0;
  std::string DefaultText, IPText, CheckInText, SensorText, CPUText, VersionText, FingerprintText, UptimeText,
      NameText, ProcessText;
};
extern std::array<TStatusObject, 1024> StatusObjects;
extern std::string StatusSummary;

namespace supervisor {

class Menu;

// One layout row's RESPONSE: top, left, width, height, kind, colour, font, clock.
struct LayoutItem {
  int top = 0, left = 0, width = 0, height = 0, kind = 0, colour = 0;
  std::string clock;  // a terminal box's clock number; the text of kinds 4 and 10
};
// nullopt when the text is not eight values, a number is not whole, or a terminal box's clock is not
// a number; `why` says which.
std::optional<LayoutItem> parseLayoutItem(const std::string& response, std::string& why);
inline bool isTerminalBox(int kind) { return kind == 2 || kind == 3; }

// What the map reads of a terminal's check-in row, as texts of its columns.
struct CheckIn {
  th::SystemTime logStamp{}, compareTime{};  // LOGSTAMP; the server's time of the query
  std::string interval;                      // PARAM5: minutes between check-ins
  std::string fingerprint, ip, fan1, temp1, temp2, cpu, ram, uptimeHours, revision, processes;
};

// Colour codes of a status box.
constexpr int kNoCheckIn = 0, kOnLine = 1, kOffLine = 2, kSensorWarning = 3, kLate = 6;
// On line while the last check-in plus its interval and two minutes lies after the server's time,
// late within seven days of it, off line after; an on-line terminal hot or with a slow fan warns.
int checkInColour(const CheckIn& c);
bool sensorWarning(const CheckIn& c);
// The fill of a colour code; a warning shows sky blue only in the temperature view (4).
th::Argb statusFill(int colourCode, char view);

// Fills a terminal box's record: with its check-in row, or as a terminal that never checked in.
void fillTerminalBox(TStatusObject& r, const std::string& clock, const std::string& name, const CheckIn* row);
// The text a terminal box shows in a view ('0' and unknown digits: its default text).
const std::string& viewText(const TStatusObject& r, char view);

struct StatusCounts {
  int offline = 0, online = 0, monitored = 0;
};
std::string summaryLine(const StatusCounts& n);

class StatusMap {
 public:
  explicit StatusMap(TEmployee& screen);
  // Reads names, layout and check-in rows into StatusObjects and StatusSummary; a bad layout row is
  // logged and left out, as are rows past the 1024 records.
  void load();
  // The map over the whole punch screen, in the view of the code's third digit.
  void paint(const Menu& menu);

 private:
  // The steps of load.
  std::map<long long, std::string> clockNames();
  std::map<long long, CheckIn> checkInRows();
  StatusCounts placeLayoutRows(const std::map<long long, std::string>& names, const std::map<long long, CheckIn>& rows,
                               bool debug);
  void fillTerminal(TStatusObject& r, const std::string& clockText, const std::map<long long, std::string>& names,
                    const std::map<long long, CheckIn>& rows, StatusCounts& n);
  void paintFooter(th::Bitmap32& bitmap, const Scale& sc, int height);

  TEmployee& s_;
  th::db::Query& ClockNames;
  th::db::Query& LayoutRows;
  th::db::Query& CheckIns;
};

}  // namespace supervisor
