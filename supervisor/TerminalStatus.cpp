/*
 * Builds and paints the terminal status map. load runs three queries (clock names, layout rows,
 * check-in rows) and gathers names and check-ins into maps keyed by clock number. It then walks
 * the layout rows into the shared StatusObjects records, filling each terminal box from its
 * clock's name and check-in and counting clocks for StatusSummary. paint reads only those shared
 * records, StatusSummary and the third character of the menu code, so it shows whatever the last
 * load left. The free functions hold the rules for reading layout text, choosing colours and
 * picking the text a view shows.
 */
#include "supervisor/TerminalStatus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include <algorithm>

#include "platform/sys/Text.h"
#include "platform/ui/Render.h"
#include "supervisor/Menu.h"

// These records are shared between load and paint. paint draws every record whose Kind is above
// zero, so unused slots must keep Kind 0, and load resets all 1024 before placing any rows.
std::array<TStatusObject, 1024> StatusObjects;
std::string StatusSummary;

namespace supervisor {

namespace {

// These are the fills for colour codes 1 and 3 and for the header and footer bands. Code 3 takes
// kSkyBlue only in view '4'.
constexpr th::Argb kMoneyGreen = th::argb(192, 220, 192), kSkyBlue = th::argb(166, 202, 240),
                   kDarkGray = th::argb(32, 32, 32);
// The capacity is taken from the array's type, so the overflow check in placeLayoutRows follows
// any change to the array's size.
constexpr size_t kRecords = std::tuple_size_v<decltype(StatusObjects)>;

// A null column reads as an empty text. Any other value is trimmed.
std::string columnText(const th::db::Query& q, const char* name) {
  const th::db::Field f = q.field(name);
  if (f.isNull()) return "";
  return th::text::trim(f.asString());
}

// Temperatures without a trailing zero ("38.5", "40").
std::string decimalText(const th::db::Query& q, const char* name) {
  const th::db::Field f = q.field(name);
  if (f.isNull()) return "";
  // The value is first printed with one decimal, so 38.5 stays 38.5 and 40.0 loses its ".0" to
  // become 40.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", f.asFloat());
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.erase(s.size() - 2);
  return s;
}

// Reads the leading number of a text. stod throws when it finds no digits, and the catch turns
// that into 0. Text after the number is ignored, so "3200 rpm" gives 3200.
double numberOr0(const std::string& s) {
  try {
    size_t used = 0;
    const double v = std::stod(s, &used);
    return used ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// The comma text must hold exactly eight values. The first six become the geometry, kind and
// colour, the seventh (font) is only checked as a whole number, and the eighth is kept as text.
std::optional<LayoutItem> parseLayoutItem(const std::string& response, std::string& why) {
  const std::vector<std::string> v = th::text::splitCommaText(response);
  if (v.size() != 8) {
    why = std::to_string(v.size()) + " values, not 8";
    return std::nullopt;
  }
  // Each number is held to -100000..100000 before the int casts below, so the narrowing cannot
  // overflow.
  long long n[7];
  for (int i = 0; i < 7; ++i)
    if (!th::text::toWholeNumber(v[i], n[i]) || n[i] < -100000 || n[i] > 100000) {
      why = "value " + std::to_string(i + 1) + " is not a whole number";
      return std::nullopt;
    }
  LayoutItem item{static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                  static_cast<int>(n[3]), static_cast<int>(n[4]), static_cast<int>(n[5]), v[7]};
  long long clock = 0;
  // Only kinds 2 and 3 need a numeric clock. For other kinds the eighth value is free text, such
  // as a caption.
  if (isTerminalBox(item.kind) && !th::text::toWholeNumber(item.clock, clock)) {
    why = "the clock is not a number";
    return std::nullopt;
  }
  return item;
}

// Worked example: an interval of "15" and a check-in at 10:00 make the box due at 10:17. At a
// server time of 10:16 it is on line, at 10:20 it is late, and eight days later it is off line.
int checkInColour(const CheckIn& c) {
  long long minutes = 0;
  // The leading "0" makes an empty or blank interval read as 0 minutes, while "15" becomes "015",
  // which is still 15.
  if (!th::text::toWholeNumber("0" + th::text::trim(c.interval), minutes)) minutes = 0;
  const th::SystemTime due = c.logStamp + std::chrono::minutes(minutes + 2);
  int colour = kOffLine;
  if (due > c.compareTime) colour = kOnLine;
  else if (due > c.compareTime - std::chrono::days(7)) colour = kLate;
  // Only an on-line terminal can warn. Late and off-line codes are kept as they are.
  if (colour == kOnLine && sensorWarning(c)) colour = kSensorWarning;
  return colour;
}

// Worked example: a temp2 of "54.5" rounds to 54 and gives no warning, while "55.5" rounds to 56
// and warns. A fan1 that is empty or not a number reads as 0 and so always warns.
bool sensorWarning(const CheckIn& c) {
  // Rounded as the check-in's readings are compared: halves to even.
  return std::nearbyint(numberOr0(c.temp2)) >= 55 || std::nearbyint(numberOr0(c.temp1)) >= 45 ||
         numberOr0(c.fan1) <= 3000;
}

// Codes 0 to 6 each have their own fill. Any other code is painted black.
th::Argb statusFill(int colourCode, char view) {
  switch (colourCode) {
    case 0: return th::clWhite;
    case 1: return kMoneyGreen;
    case 2: return th::clRed;
    case 3: return view == '4' ? kSkyBlue : kMoneyGreen;
    case 4: return th::clGray;
    case 5: return kDarkGray;
    case 6: return th::clYellow;
    default: return th::clBlack;
  }
}

// DefaultText and NameText are upper-cased. Without a check-in row every detail text becomes
// "n/a", and the uptime view shows just the clock number.
void fillTerminalBox(TStatusObject& r, const std::string& clock, const std::string& name, const CheckIn* row) {
  r.DefaultText = th::text::upper("#" + clock + ":" + name);
  r.NameText = th::text::upper(name);
  if (!row) {
    r.ColorCode = kNoCheckIn;
    r.UptimeText = clock;
    for (std::string* t : {&r.IPText, &r.SensorText, &r.CheckInText, &r.CPUText, &r.FingerprintText,
                           &r.VersionText, &r.ProcessText})
      *t = "n/a";
    return;
  }
  r.ColorCode = checkInColour(*row);
  r.UptimeText = clock + "   " + row->uptimeHours + "h";
  r.IPText = row->ip;
  r.SensorText = row->temp1 + " / " + row->temp2 + " / " + row->fan1;
  r.CheckInText = th::formatTime("mmmdd hh:nn:ss", row->logStamp);
  // A CPU name starting with "AMD " loses that prefix and is cut to 20 characters. Other names are
  // kept whole.
  r.CPUText = row->cpu.rfind("AMD ", 0) == 0 ? row->cpu.substr(4, 20) : row->cpu;
  r.FingerprintText = row->fingerprint;
  r.VersionText = row->revision;
  long long ram = 0;
  th::text::toWholeNumber(row->ram, ram);
  // RAM is read as a whole number and divided by 1024, so "8388608" shows as 8192MB.
  r.ProcessText = row->processes + " - " + std::to_string(ram / 1024) + "MB";
}

const std::string& viewText(const TStatusObject& r, char view) {
  switch (view) {
    case '1': return r.NameText;
    case '2': return r.UptimeText;
    case '3': return r.IPText;
    case '4': return r.SensorText;
    case '5': return r.CheckInText;
    case '6': return r.CPUText;
    case '7': return r.FingerprintText;
    case '8': return r.VersionText;
    case '9': return r.ProcessText;
    default: return r.DefaultText;
  }
}

// offline counts named clocks with no check-in row, and those are not among the monitored ones, so
// the three figures need not add up. Worked example: 7 online of 8 monitored gives 87.5%. No
// monitored clocks gives 0.0% instead of a division by zero.
std::string summaryLine(const StatusCounts& n) {
  const double percent = n.monitored ? n.online * 100.0 / n.monitored : 0.0;
  char buf[32];
  // Halves of the last digit away from zero, as the figure has always been shown.
  std::snprintf(buf, sizeof buf, "%.1f", std::floor(percent * 10 + 0.5) / 10);
  return "Tallyhorn Status: " + std::to_string(n.offline) + " clock(s) are offline.  " + std::to_string(n.online) +
         " clock(s) out of " + std::to_string(n.monitored) + " are active, " + buf + "%";
}

// --- loading

StatusMap::StatusMap(TEmployee& screen)
    : s_(screen),
      ClockNames(screen.component<th::db::Query>("SDQuery31")),
      LayoutRows(screen.component<th::db::Query>("SDQuery33")),
      CheckIns(screen.component<th::db::Query>("SDQuery34")) {}

void StatusMap::load() {
  TTHMain& host = *THMain;
  // The debug flag is read once, so every log line of one load follows the same setting.
  const bool debug = s_.DEBUGPanel.visible();
  // Every record starts empty: a box never shows a text of an earlier load.
  StatusObjects.fill(TStatusObject{});

  // Each query is reopened. An inactive or empty result is only logged, and loading carries on
  // with whatever the other queries gave, because the readers below skip an inactive query.
  const auto run = [&](const char* tag, th::db::Query& q, const char* none) {
    host.RunQuery(tag, q, RunType::Reopen);
    if (q.active() && !q.eof()) return;
    // Appended, not summed from a temporary: GCC 12 takes that move for a copy past its buffer.
    std::string line = "[SUP] Tallyhorn Status ERROR: ";
    host.LogEventQuiet(line.append(none));
  };
  run("ERR-T01", ClockNames, "No Tallyhorn Names Found");
  run("ERR-T02", LayoutRows, "No Tallyhorn Mapping Data Found");
  run("ERR-T03", CheckIns, "No Tallyhorn Monitoring Data Found");
  if (debug) host.LogEventQuiet("[SUP] Generating Tallyhorn Status Map Data");

  // Names and check-ins are gathered into maps first, because layout rows look them up by clock
  // number in any order.
  const StatusCounts n = placeLayoutRows(clockNames(), checkInRows(), debug);
  if (debug) host.LogEventQuiet("Generating Tallyhorn Status Map Data complete.");
  StatusSummary = summaryLine(n);
  host.LogEventQuiet(StatusSummary);
}

// try_emplace keeps the first row for a clock number, so any later row with the same LOOKUP is
// ignored.
std::map<long long, std::string> StatusMap::clockNames() {
  std::map<long long, std::string> names;
  if (ClockNames.active())
    for (ClockNames.first(); !ClockNames.eof(); ClockNames.next())
      names.try_emplace(ClockNames.field("LOOKUP").asInteger(), th::text::trim(ClockNames.field("RESPONSE").asString()));
  return names;
}

// try_emplace keeps the first row for each CLOCK, so when a clock has several check-in rows the
// query's order decides which one counts.
std::map<long long, CheckIn> StatusMap::checkInRows() {
  std::map<long long, CheckIn> rows;
  if (CheckIns.active())
    for (CheckIns.first(); !CheckIns.eof(); CheckIns.next()) {
      CheckIn c;
      c.logStamp = CheckIns.field("LOGSTAMP").asDateTime();
      c.compareTime = CheckIns.field("COMPARETIME").asDateTime();
      c.interval = columnText(CheckIns, "PARAM5");
      c.fingerprint = columnText(CheckIns, "PARAM3");
      c.ip = columnText(CheckIns, "IPADDRESS");
      c.fan1 = columnText(CheckIns, "FAN1");
      c.temp1 = decimalText(CheckIns, "TEMP1");
      c.temp2 = decimalText(CheckIns, "TEMP2");
      c.cpu = columnText(CheckIns, "CPU");
      c.ram = columnText(CheckIns, "RAM");
      c.uptimeHours = columnText(CheckIns, "RAMPAGEFREE");
      c.revision = columnText(CheckIns, "REVISION");
      c.processes = columnText(CheckIns, "PROCESSES");
      rows.try_emplace(CheckIns.field("CLOCK").asInteger(), std::move(c));
    }
  return rows;
}

StatusCounts StatusMap::placeLayoutRows(const std::map<long long, std::string>& names,
                                        const std::map<long long, CheckIn>& rows, bool debug) {
  TTHMain& host = *THMain;
  StatusCounts n;
  // i counts only placed records, so a rejected row takes no slot. Once all 1024 slots are used,
  // every further row, good or bad, is only counted and then reported once after the loop.
  size_t i = 0, skipped = 0;
  if (LayoutRows.active())
    for (LayoutRows.first(); !LayoutRows.eof(); LayoutRows.next()) {
      const std::string lookup = LayoutRows.field("LOOKUP").asString();
      const std::string response = LayoutRows.field("RESPONSE").asString();
      if (debug) host.LogEventQuiet(std::to_string(i) + "/" + lookup + "/" + th::text::forLog(response));
      if (i == kRecords) {
        ++skipped;
        continue;
      }
      std::string why;
      const std::optional<LayoutItem> item = parseLayoutItem(response, why);
      if (!item) {
        host.LogEventQuiet("[SUP] Tallyhorn Status ERROR: Mapping Row " + lookup + " Skipped (" + why + "): " +
                           th::text::forLog(response));
        continue;
      }
      TStatusObject& r = StatusObjects[i++];
      r.Kind = item->kind;
      // Worked example: a row with top 10, left 20, width 60 and height 40 becomes Top 60, Left
      // 70, Bottom 100, Right 130.
      r.Top = item->top + 50;
      r.Left = item->left + 50;
      r.Bottom = r.Top + item->height;
      r.Right = r.Left + item->width;
      r.ColorCode = item->colour;
      // For kinds 4 and 10 this is the text that is shown. For a terminal box, fillTerminal clears
      // it again.
      r.DefaultText = item->clock;
      if (isTerminalBox(item->kind)) fillTerminal(r, item->clock, names, rows, n);
    }
  if (skipped)
    host.LogEventQuiet("[SUP] Tallyhorn Status ERROR: " + std::to_string(skipped) + " Mapping Row(s) Past " +
                       std::to_string(kRecords) + " Not Shown");
  return n;
}

// A terminal box by its clock's name and check-in row; an unnamed clock keeps the layout's colour
// and no text.
void StatusMap::fillTerminal(TStatusObject& r, const std::string& clockText, const std::map<long long, std::string>& names,
                             const std::map<long long, CheckIn>& rows, StatusCounts& n) {
  r.DefaultText.clear();
  long long clock = 0;
  // The clock text has already passed parseLayoutItem's check for terminal boxes, so this parse
  // reads the same number.
  th::text::toWholeNumber(clockText, clock);
  const auto name = names.find(clock);
  // A clock with no name is counted in none of the summary figures.
  if (name == names.end()) return;
  const auto row = rows.find(clock);
  const std::string number = th::text::trim(clockText);
  if (row != rows.end()) {
    ++n.monitored;
    fillTerminalBox(r, number, name->second, &row->second);
    // A sensor warning still counts as online, since checkInColour gives it only to an on-line
    // terminal.
    if (r.ColorCode == kOnLine || r.ColorCode == kSensorWarning) ++n.online;
  } else {
    ++n.offline;
    fillTerminalBox(r, number, name->second, nullptr);
  }
}

// --- painting

namespace {

// Draws an outer band in kMoneyGreen with its inset filled in green, as used by the header and
// footer boxes.
void greenBox(th::Bitmap32& bitmap, const Scale& sc, int l, int t, int r, int b) {
  bitmap.fillRect(sc.rect(l, t, r, b), kMoneyGreen);
  bitmap.fillRect(sc.inset(l, t, r, b), th::clGreen);
}

// White text centred on a reference x, in a footer or header box; a text wider than its box is
// drawn smaller, whole, and centred in the box.
void centredText(th::Bitmap32& bitmap, const Scale& sc, int l, int t, int r, int b, int x, int y,
                 const std::string& text, int size) {
  th::Font font{.name = "Tahoma", .size = size, .style = 0, .color = th::clWhite};
  const th::Rect box = sc.inset(l, t, r, b);
  constexpr int kMargin = 3;
  while (font.size > 4 && th::textWidth(text, font) > box.width() - 2 * kMargin) --font.size;
  const int width = th::textWidth(text, font);
  const int left = std::clamp(sc.x(x) - width / 2, box.left + kMargin, std::max(box.left + kMargin, box.right - kMargin - width));
  th::textRect(bitmap, box, left, sc.y(y), text, font, th::clGreen);
}

// One layout record in a view: a terminal box, a text box (4), a line (5) or a caption (10).
void paintObject(th::Bitmap32& bitmap, const Scale& sc, const TStatusObject& r, char view, int smallSize) {
  const th::Rect area = sc.rect(r.Left, r.Top, r.Right, r.Bottom);
  if (isTerminalBox(r.Kind)) {
    const th::Argb fill = statusFill(r.ColorCode, view);
    bitmap.fillRect(area, fill);
    const th::Font font{.name = "Arial Narrow", .size = smallSize, .style = 0, .color = th::clBlack};
    th::textRect(bitmap, area, sc.x(r.Left + 2), sc.y(r.Top), viewText(r, view), font, fill);
  } else if (r.Kind == 4) {
    bitmap.fillRect(area, th::clSilver);
    const th::Font font{.name = "Arial Narrow", .size = smallSize, .style = 0, .color = th::clBlack};
    // em converts points to pixels at 96 per inch. The text's top is set three fifths of an em
    // above the box's centre, so the text sits roughly centred vertically.
    const int em = smallSize * 96 / 72;
    th::textRect(bitmap, area, (area.left + area.right - th::textWidth(r.DefaultText, font)) / 2,
                 (area.top + area.bottom) / 2 - em * 3 / 5, r.DefaultText, font, th::clSilver);
  } else if (r.Kind == 5) {
    const th::Argb colour = statusFill(r.ColorCode, view);
    // A record less than two units wide is drawn as a vertical line. Any other is drawn as a
    // horizontal line.
    bitmap.fillRect(r.Right - r.Left < 2 ? sc.vLine(r.Left, r.Top, r.Right, r.Bottom)
                                         : sc.hLine(r.Left, r.Top, r.Right, r.Bottom),
                    colour);
  } else if (r.Kind == 10) {
    const th::Argb fill = statusFill(r.ColorCode, view);
    bitmap.fillRect(area, fill);
    const th::Font font{.name = "Tahoma", .size = smallSize, .style = th::fsBold, .color = th::clSilver};
    // The caption's text is placed 16 reference units above the record's bottom edge.
    th::textRect(bitmap, sc.inset(r.Left, r.Top, r.Right, r.Bottom), sc.x(r.Left + 2), sc.y(r.Bottom - 16),
                 r.DefaultText, font, fill);
  }
}

}  // namespace

void StatusMap::paint(const Menu& menu) {
  TTHMain& host = *THMain;
  if (s_.DEBUGPanel.visible()) host.LogEventQuiet("PaintBox1Paint()...Drawing Tallyhorn Status.");
  for (th::Label* l : {&s_.txtTallyhorn, &s_.txtTallyworks, &s_.txtVersion, &s_.txtDate, &s_.txtTime, &s_.txtWeek,
                       &s_.txtStatus, &s_.LastActivity1, &s_.LastActivity1A, &s_.LastActivity2, &s_.LastActivity2A})
    l->setVisible(false);
  // The menu's header labels would stand over the summary line and make it unreadable.
  s_.ClearLabels(1);

  th::Bitmap32& bitmap = s_.BackImageDisplay.picture();
  const Scale sc = menu.scale();
  // The image's height sets the font sizes. Panel1's height is used when the image reports no
  // height.
  const int height = s_.BackImageDisplay.height() > 0 ? s_.BackImageDisplay.height() : s_.Panel1.height();
  // Layers are painted in order: black background, footer, records, then the header band, so the
  // header covers any record that reaches the top.
  bitmap.fillRect(sc.rect(0, 0, 1023, 767), th::clBlack);
  paintFooter(bitmap, sc, height);

  const std::string code = menu.code();
  // The view is the code's third character, so "914" gives the temperature view. A two-character
  // code gives view '0', the default texts.
  const char view = code.size() > 2 ? code[2] : '0';
  const int smallSize = superFontSmall(height);
  for (const TStatusObject& r : StatusObjects)
    if (r.Kind > 0) paintObject(bitmap, sc, r, view, smallSize);

  greenBox(bitmap, sc, 0, 0, 1023, 30);
  centredText(bitmap, sc, 0, 0, 1023, 30, 512, 3, StatusSummary, superFontHeader(height));
}

// The three footer boxes: the time, the supervisor with his rights, the terminal and its versions.
void StatusMap::paintFooter(th::Bitmap32& bitmap, const Scale& sc, int height) {
  TTHMain& host = *THMain;
  const int statusSize = superFontStatus(height), headerSize = superFontHeader(height);
  greenBox(bitmap, sc, 0, 737, 249, 767);
  centredText(bitmap, sc, 0, 737, 249, 767, 126, 740, th::formatTime("yyyy-mmm-dd (ddd) hh:nn:ss", th::clock().now()),
              statusSize);

  const th::db::Query& worker = s_.WorkerRow;
  const bool identified = worker.active() && !worker.eof();
  // Without an active worker row every field reads empty, and the typed worker digits take the
  // employee number's place.
  const auto workerField = [&](const char* name) { return identified ? th::text::trim(worker.field(name).asString()) : ""; };
  // Rights show as the letters e, b and c, so a supervisor with all three shows [ebc] and one with
  // none shows [].
  const std::string rights = std::string(s_.FMayCorrectPaths ? "e" : "") + (s_.FMayBrowseAttendance ? "b" : "") +
                             (s_.FMaySeeCosts ? "c" : "");
  greenBox(bitmap, sc, 250, 737, 770, 767);
  centredText(bitmap, sc, 250, 737, 770, 767, 519, 740,
              (identified ? workerField("EMPLOYEE") : s_.entry.workerDigits) + " / " +
                  workerField("VANTRELL_ACCOUNT") + " / " + workerField("FIRSTNAME") + " " + workerField("LASTNAME") +
                  "     [" + rights + "]",
              headerSize);
  greenBox(bitmap, sc, 771, 737, 1023, 767);
  centredText(bitmap, sc, 771, 737, 1023, 767, 897, 740,
              host.FClockNumber + " / " + host.FClockName + " / " + host.FVersion + " / " +
                  host.FVantrellVersion,
              statusSize);
}

}  // namespace supervisor
