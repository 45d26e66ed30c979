// The host form: the command line, the start-up screen's own keys and the stop of the program.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <signal.h>
#include <unistd.h>

#include "host/Host.h"
#include "host/LogFiles.h"
#include "platform/crash/CrashSettings.h"
#include "platform/db/Sql.h"
#include "platform/sys/Desktop.h"
#include "platform/sys/FileVersion.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/sys/StopSignals.h"
#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Windows.h"

TTHMain* THMain = nullptr;

std::recursive_mutex& hostLifetime() {
  static std::recursive_mutex m;
  return m;
}
th::Form* Employee = nullptr;

namespace {
std::vector<FrontForm>& frontFormTable() {
  static std::vector<FrontForm> rows;
  return rows;
}
}  // namespace

void enterFrontForm(const FrontForm& row) {
  std::vector<FrontForm>& rows = frontFormTable();
  for (FrontForm& r : rows)
    if (r.name == row.name) {
      r = row;
      return;
    }
  rows.push_back(row);
}

const std::vector<FrontForm>& frontForms() { return frontFormTable(); }

th::Form* frontForm(const std::string& name) {
  for (const FrontForm& r : frontFormTable())
    if (r.name == name) return *r.slot;
  return nullptr;
}

th::Form* frontFormShowing() {
  for (th::Form* f : th::app().forms()) {
    if (f == Employee) break;
    if (!f->visible()) continue;
    for (const FrontForm& r : frontFormTable())
      if (*r.slot == f) return f;
  }
  return nullptr;
}
PunchScreenLink PunchScreen;
th::SystemTime StartTime{};

namespace {
const char* kMaker = "Tallyhorn Systems";

// The sibling program's version: FileVersion of the "040904E4" string table, "9999" when the
// resource lacks it, "0000" without a resource or a file. Looked up in the program's folder first.
std::string siblingVersion() {
  std::vector<std::string> places{th::programDir() + "/vantrell.exe", "vantrell.exe"};
  for (const auto& p : places) {
    if (!std::filesystem::exists(p)) continue;
    auto res = th::readVersionResource(p);
    if (!res) return "0000";
    auto v = res->stringValue("040904E4", "FileVersion");
    return v ? *v : "9999";
  }
  return "0000";
}

// A translucent panel picture of our own: a dark fill with a light edge.
th::Bitmap32 panelPicture(int w, int h) {
  th::Bitmap32 b(w, h, th::argb(24, 40, 64));
  b.fillRect(th::Rect::xywh(0, 0, w, 1), th::argb(150, 170, 200));
  b.fillRect(th::Rect::xywh(0, 0, 1, h), th::argb(150, 170, 200));
  b.fillRect(th::Rect::xywh(0, h - 1, w, 1), th::argb(8, 16, 32));
  b.fillRect(th::Rect::xywh(w - 1, 0, 1, h), th::argb(8, 16, 32));
  return b;
}
}  // namespace

namespace {
// How soon a stop signal is taken up.
constexpr int kStopSignalPollMs = 200;
}  // namespace

TTHMain::TTHMain(std::vector<std::string> args) : th::Form("THMain"), FArgs(std::move(args)) {
  {
    std::lock_guard<std::recursive_mutex> g(hostLifetime());
    THMain = this;
  }
  on("FormCreate", th::NotifyHandler([this] { FormCreate(); }));
  on("FormShow", th::NotifyHandler([this] { FormShow(); }));
  on("FormKeyDown", th::KeyHandler([this](uint16_t& k, th::ShiftState s) { FormKeyDown(k, s); }));
  onEndKey = [this](uint16_t k, th::ShiftState s) { return endKey(k, s); };
  on("FormClose", th::CloseHandler([this](th::CloseAction& a) { FormClose(a); }));
  on("MainTimerTimer", th::NotifyHandler([this] { MainTimerTimer(); }));
  on("Timer4Timer", th::NotifyHandler([this] {
       if (onTimer4) onTimer4();
     }));
  bindEvents();
}

TTHMain::~TTHMain() {
  std::lock_guard<std::recursive_mutex> g(hostLifetime());
  if (THMain == this) THMain = nullptr;
}

std::string TTHMain::param(int n) const {
  if (n < 0 || n >= static_cast<int>(FArgs.size())) return "";
  return FArgs[static_cast<size_t>(n)];
}

std::string TTHMain::clockSql() const { return th::sql::digits(FClockNumber); }

namespace {
// What an operator must mend but the terminal runs without: settings keys it does not read (named on
// standard error as they were read), and the state it keeps that it cannot write, such as what a copy
// started by hand as root left behind (said on standard error too: the log may be one of them).
void nameWhatTheStartCannotUse(TTHMain& h) {
  const auto settings = th::SiteSettings::current();
  for (const std::string& n : settings->notices()) h.LogEvent("Site Settings: " + n);
  const auto now = th::clock().now();
  std::vector<std::string> state{th::mapPath("C:\\Tallyhorn\\Journal"), th::mapPath("C:\\Tallyhorn\\Mail"),
                                 th::mapPath("C:\\Tallyhorn\\Logs"), host::dayFolder(now),
                                 host::dailyLogPath(h.FClockNumber, now), host::mainLogPath(h.FClockNumber, now)};
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(state.front(), ec))
    if (f.is_regular_file(ec)) state.push_back(f.path().string());
  const nlohmann::json& j = settings->json();
  if (auto fp = j.find("fingerprint"); fp != j.end() && fp->is_object() && fp->value("reader", "") == "simulated" &&
                                      !fp->value("pipe", "").empty())
    state.push_back(fp->value("pipe", ""));
  for (const std::string& path : state)
    if (const std::string why = th::whyNotWritable(path); !why.empty()) {
      std::fprintf(stderr, "tallyhorn: %s\n", why.c_str());
      h.LogEvent("State Not Writable: " + why);
    }
}
}  // namespace

void TTHMain::FormCreate() {
  startLogs();
  nameWhatTheStartCannotUse(*this);
  if (!checkParameters()) return;
  readParameters();
  loadBackground();
  // 17.
  LogEvent("Parameters Have Been Processed");
  LogEvent("Initialization Complete");
  LogEvent(std::string(40, '-'));
}

// Start-up steps 1 to 5: the initial values, the names, the banners of both logs, the versions.
void TTHMain::startLogs() {
  // 1. initial values
  FVersion = "7.15";
  ProgramNameLabel.setCaption(FVersion);
  th::setCrashProgramVersion(FVersion);
  FReleaseDate = "2020-Nov-27";
  FVantrellVersion = "0000";
  setKeyPreview(true);
  StartTime = th::clock().now();
  cxMemo1.clear();
  FLogLineCount = 0;
  FClockState = "INIT";
  FDebugMode = FSkipNetwork = FFingerprintExpected = FAutoProcessing = false;
  FKioskMode = true;
  FCheckInMinutes = 10;
  FDefaultPhase = FDefaultGreenhouse = 0;
  FDefaultPhaseName = "Undefined";
  setDefaultTexts();

  // 2. clock and database names
  FClockNumber = th::text::upper(param(1));
  FClockName = "TH" + FClockNumber;
  FDatabaseName = FSiteCode = th::text::upper(param(2));
  FClockName = "TH-" + FSiteCode + "-" + FClockNumber;

  // 3. banner of the daily log
  LogEvent("");
  LogEvent("");
  LogEvent("");
  LogEvent(std::string(45, '='));
  LogEvent(FDatabaseName + " Tallyhorn Application.");
  LogEvent("(c) " + FReleaseDate.substr(0, 4) + " " + kMaker);
  LogEvent(std::string(45, '='));
  LogEvent("Initializing Tallyhorn");
  ClockNumberLabel.setCaption(FClockNumber);
  ReleaseDateLabel.setCaption(FReleaseDate);

  // 4. banner of the main-event log
  std::string params;
  for (int i = 1; i <= 10; ++i) params += (i > 1 ? " " : "") + th::text::upper(param(i));
  const std::string separator = "[" + std::string(20, '=') + "][" + std::string(80, '=') + "]";
  LogMainEvents("[                    ]");
  LogMainEvents(separator);
  LogMainEvents("[TALLYHORN STARTUP   ]  Tallyhorn/Win32");
  LogMainEvents("[VERSION / RELEASED  ]  " + FVersion + " / " + FReleaseDate);
  LogMainEvents("[LAUNCH EXECUTABLE   ]  " + th::text::upper(param(0)));
  LogMainEvents("[STARTUP PARAMETERS  ]  " + params);

  // 5. the sibling program's version
  LogEvent("Determining Vantrell Version...");
  const std::string versions = FVersion + " / " + siblingVersion();
  showValue(FVersions, VersionLabel, versions);
  std::string v = "0000" + versions;
  FVantrellVersion = v.substr(v.size() - 4);
  LogMainEvents("[TALLYHORN/VANTRELL  ]  " + versions);
  LogMainEvents(separator);
  LogEvent("...Vantrell Version: v" + versions);
}

// Step 6: false (the program closes) when the parameters cannot start a terminal.
bool TTHMain::checkParameters() {
  // 6. too few parameters, or a clock number that no query can take (digits, or "TH" and digits
  // which a Tallyhorn computer name renumbers): say so in a message box (and on standard error, for
  // a terminal started without a screen) and stop once it is dismissed
  const bool tooFew = paramCount() < 2 || param(1).empty() || param(2).empty();
  const bool numbered = th::sql::isDigits(FClockNumber) ||
                        (FClockNumber.compare(0, 2, "TH") == 0 && th::sql::isDigits(FClockNumber.substr(2)));
  if (tooFew || !numbered) {
    FInsufficientParameters = true;
    LogEvent("");
    LogEvent(tooFew ? "FATAL ERROR: Insufficient parameters to start Tallyhorn"
                    : "FATAL ERROR: Tallyhorn Number is neither digits nor TH and digits");
    LogEvent("");
    const std::string message =
        "Error: Insufficient Parameters.\n\nPlease supply at least the first TWO parameters:\n"
        "1) Tallyhorn Number  (eg: 101)\n2) Database Name  (eg: PELTA)\n"
        "3) Exclusivity Mode  (eg: CLOCK)\n4) Biometrics  (eg: FINGERPRINT)\n"
        "5) Invocation  (eg: STARTUP)\n6) Checkin Frequency  (eg: 10)\n"
        "7) Set Number  (eg: SET4)\n8) Debug mode  (eg: DEBUG)";
    std::fprintf(stderr, "%s\n", message.c_str());
    th::Form& box = th::showMessage(caption(), message, [this] { close(); });
    // Without a display nobody can dismiss it: it is dismissed at once, and the program ends as it
    // says on stderr.
    if (th::windowsUnseen()) th::app().post([&box] { box.close(); });
    return false;
  }
  return true;
}

// Steps 7 to 15: the parameters onto the start-up screen.
void TTHMain::readParameters() {
  // 7. the parameters
  LogEvent("Processing Tallyhorn Parameters...");
  for (int n = 0; n <= 10; ++n) {
    char nn[8];
    std::snprintf(nn, sizeof nn, "%02d", n);
    LogEvent(std::string("...#") + nn + ": " + th::text::upper(param(n)));
  }
  auto keyword = [this](const std::string& word) {
    for (int i = 3; i <= 10; ++i)
      if (th::text::upper(param(i)) == word) return true;
    return false;
  };

  // 8. alias pair
  const auto& alias = th::SiteSettings::current()->json().value("alias", nlohmann::json::object());
  std::string connectName = th::text::upper(alias.value("connect", "")), visibleName = th::text::upper(alias.value("visible", ""));
  if (!connectName.empty() && FDatabaseName == connectName) FSiteCode = visibleName;
  if (!visibleName.empty() && FSiteCode == visibleName) FDatabaseName = connectName;
  LogEvent("Database Visible Name: " + FSiteCode);
  LogEvent("Database Connect Name: " + FDatabaseName);
  SiteCodeLabel.setCaption(FSiteCode);
  FQueryDatabaseName = FDatabaseName;
  FClockName = "TH-" + FSiteCode + "-" + FClockNumber;

  // 9. kiosk or desktop
  if (!keyword("DESKTOP")) {
    FKioskMode = true;
    LogEvent("Tallyhorn Kiosk Mode: CLOCK...");
    LogEvent("...Relocating Mouse Pointer.");
    showValue(FClockMode, ClockModeLabel, th::text::upper(param(3)));
    // Without X (a frame-buffer kiosk) there is no pointer to move: said once, and the start goes on.
    if (!th::sys::desktop().movePointer(th::screen().width, th::screen().height))
      LogEvent("...Mouse Pointer Not Moved: desktop " + th::sys::desktop().status());
  } else {
    FKioskMode = false;
    LogEvent("Tallyhorn Kiosk Mode: DESKTOP...");
    LogEvent("...Enabling Application Icons");
    showValue(FClockMode, ClockModeLabel, "Desktop");
    setBorderStyle(th::BorderStyle::Single);
  }
  setBounds(std::max(0, (th::screen().width - 800) / 2), std::max(0, (th::screen().height - 600) / 2), 800, 600);

  // 10. debug
  if (keyword("DEBUG")) {
    FDebugMode = true;
    LogEvent("Tallyhorn Debug Mode: DEBUG...");
    LogEvent("...Intensive Database Connection Monitoring Enabled");
    RunModeLabel.setCaption("DEBUG");
    startSqlTrace();
  } else {
    FDebugMode = false;
    LogEvent("Tallyhorn Debug Mode: Normal...");
    LogEvent("...Intensive Database Connection Monitoring NOT Enabled");
    RunModeLabel.setCaption("Normal");
  }

  // 11. network
  FSkipNetwork = keyword("SKIP");
  LogEvent(FSkipNetwork ? "Network Initalization Will Be Bypassed" : "Network Initalization Will Proceed Normally");

  // 12. fingerprint
  FFingerprintExpected = keyword("FINGERPRINT");
  LogEvent(FFingerprintExpected ? "Fingerprint Scanning is Expected" : "Fingerprint Scanning Is Disabled");
  FingerprintLabel.setCaption(fingerprintMode());

  // 13. invocation
  bool startup = keyword("STARTUP");
  LogEvent(startup ? "Tallyhorn Started after Reboot" : "Tallyhorn Started after Exit");
  showValue(FStartKind, StartKindLabel, startup ? "STARTUP" : "RESTART");

  // 14. check-in minutes: the last whole number wins
  th::Label& checkIn = CheckInMinutesLabel;
  checkIn.setCaption("10");
  checkIn.setTag(10);
  // A number of minutes the check-in timer cannot count in milliseconds is skipped as a bad value.
  constexpr long long kMostMinutes = std::numeric_limits<int>::max() / 60000;
  for (int i = 3; i <= 10; ++i) {
    long long n = 0;
    if (th::text::toWholeNumber(param(i), n) && n >= -kMostMinutes && n <= kMostMinutes) checkIn.setTag(static_cast<int>(n));
  }
  checkIn.setCaption(std::to_string(checkIn.tag()));
  FCheckInMinutes = checkIn.tag();
  FLastCheckIn = th::clock().now() - std::chrono::hours(24);
  LogEvent("Check-In Time Set At " + std::to_string(FCheckInMinutes) + " Minute(s)");

  // 15. image set (its own letter case; the last wins)
  FImageSet = "SET0";
  for (int i = 3; i <= 10; ++i)
    if (th::text::upper(param(i).substr(0, 3)) == "SET") FImageSet = param(i);
  ImageSetLabel.setCaption(FImageSet);
  LogEvent("Image Set Selected: " + FImageSet);
  std::string cwd = std::filesystem::current_path().string();
  LogEvent("Loading Default Background Image (" + th::text::upper(cwd) + "\\Image\\" + FImageSet + "\\background.png)...");
}

// Step 16: the background and the translucent panels.
void TTHMain::loadBackground() {
  // 16. background and the translucent panels
  std::string background = th::mapPath("Image\\" + FImageSet + "\\background.png");
  th::Bitmap32 bg(800, 600, th::argb(0, 0, 0));
  if (std::filesystem::exists(background)) {
    th::Bitmap32 loaded;
    if (loaded.loadFromFile(background)) {
      bg = loaded;
      LogEvent("...Background Image Loaded");
    } else {
      LogEvent("...Background Image Loading Failed");
      LogEvent("...Background Set to Black");
    }
  } else {
    LogEvent("...Background Image Not Found");
    LogEvent("...Background Set to Black");
  }
  if (bg.width() != 800 || bg.height() != 600) {
    th::Bitmap32 sized(800, 600, th::argb(0, 0, 0));
    sized.draw(th::Rect{0, 0, 800, 600}, th::Rect{0, 0, bg.width(), bg.height()}, bg);
    bg = sized;
  }
  Image321.setPicture(bg);
  drawPanelPictures();
}

void TTHMain::drawPanelPictures() {
  struct P {
    th::Image* image;
    th::Rect from, to;
  } panels[] = {
      {&Image326, th::Rect{0, 0, 163, 163}, th::Rect{344, 8, 508, 172}},
      {&Image327, th::Rect{0, 0, 275, 536}, th::Rect{516, 8, 792, 548}},
      {&Image328, th::Rect{0, 0, 784, 40}, th::Rect{8, 556, 792, 592}},
  };
  th::Bitmap32& bg = Image321.picture();
  for (auto& p : panels) {
    if (p.image->picture().empty()) {
      th::Bitmap32 pic = panelPicture(p.from.right + 1, p.from.bottom + 1);
      pic.drawMode = p.image->picture().drawMode;
      pic.masterAlpha = p.image->picture().masterAlpha;
      p.image->setPicture(pic);
    }
    bg.draw(p.to, p.from, p.image->picture());
  }
  // The progress bar's own picture: a green band, stretched to its width as the steps go by.
  th::Bitmap32 bar(16, 36, th::argb(40, 200, 60));
  bar.drawMode = Image329.picture().drawMode;
  bar.masterAlpha = Image329.picture().masterAlpha;
  Image329.setPicture(bar);
  Image321.invalidate();
}

void TTHMain::FormShow() { MainTimer.setEnabled(true); }

void TTHMain::catchStopSignals() {
  th::catchStopSignals();
  // A signal is taken where the program may end (th::Application::askToEnd): a punch waiting with
  // messages running ends first; a key whose statement waits to retry an outage gives its wait up
  // (what it records stays in the journal); the start-up gives up between its stages and in its
  // waits.
  th::app().setEndSource([] {
    TTHMain* h = THMain;
    if (!h || h->FClosing) return;
    if (const int signo = th::takeStopSignal())
      th::app().askToEnd([h, signo] {
        h->LogEventQuiet(std::string("Signal ") + (signo == SIGINT ? "SIGINT" : "SIGTERM") + " to Close Tallyhorn");
        h->close();
      });
  });
  if (findComponent("TimerStopSignal")) return;
  // The loop wakes for it, so a signal that came while the loop slept is taken within its interval.
  auto timer = std::make_unique<th::Timer>("TimerStopSignal", this);
  timer->setInterval(kStopSignalPollMs);
  timer->onTimer = [] {};
  static_cast<th::Timer&>(addComponent(std::move(timer))).setEnabled(true);
}

bool TTHMain::endKey(uint16_t key, th::ShiftState shift) {
  // The quit keys come while the start-up logs or waits: the close is taken where it may give the
  // start-up up, never in the middle of a stage that would go on after it.
  if (key == th::vk::Escape) {
    LogEventQuiet("Keyboard ESC to Close Tallyhorn");
  } else if ((shift & th::ssShift) && key == th::vk::letter('Q')) {
    LogEventQuiet("Keyboard Q-Quit Tallyhorn");
  } else {
    return false;
  }
  th::app().askToEnd([this] { close(); });
  return true;
}

void TTHMain::FormKeyDown(uint16_t& key, th::ShiftState shift) {
  if ((shift & th::ssShift) && key == 'E') {
    LogEventQuiet("Keyboard E-Exception Test Request");
    throw std::runtime_error("Test Exception Generated.");
  }
}

void TTHMain::FormClose(th::CloseAction& action) {
  if (FClosing) return;
  FClosing = true;
  endProgram(0);
  if (FKioskMode) th::sys::restoreKeyboardRepeat();
  stopTheProgram();
}

void TTHMain::stopTheProgram() {
  // Asked for before the line is written: from here on only window events flow (the screen
  // repaints), and no timer, key or posted call runs after "Tallyhorn Stopped".
  endProgram(0);
  LogEvent(txt(Txt::TallyhornStopped));
  LogEventQuiet("");
  WriteSqlAdvice();
  th::app().processMessages();
  th::app().sleep(100);
  ClockDatabase.disconnect();
  th::app().sleep(100);
}

// --- the debug SQL trace ------------------------------------------------------------------------------

namespace {
std::string tracePath() { return th::mapPath("C:\\Tallyhorn.TRC"); }
std::string programFileName() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "tallyworks";
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}
// The trace encodes "=" as "==" and line breaks as "=0D=0A", so each statement stays on one line.
std::string traceEncode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '=') out += "==";
    else if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += "=0D=0A";
      ++i;
    } else if (s[i] == '\n') out += "=0D=0A";
    else out += s[i];
  }
  return out;
}
}  // namespace

void TTHMain::startSqlTrace() {
  FSqlTraceActive = true;
  const std::string path = tracePath();
  const std::string program = programFileName();
  // Each run's trace stands alone: the workload written at the close is that of this run.
  std::ofstream(path, std::ios::trunc);
  // The database layer never hands credentials to the trace; the trace writes what it is given.
  th::db::setTraceHook([path, program](const std::string& event) {
    std::string line = th::formatTime("yyyy-mm-dd hh:nn:ss.zzz", th::clock().now());
    const size_t colon = event.find(": ");
    if ((event.rfind("execute ", 0) == 0 || event.rfind("open ", 0) == 0) && colon != std::string::npos) {
      const std::string sql = event.substr(colon + 2);
      line += ",\"Execute\",\"" + traceEncode(sql) + " \",\"" + program + "\",\"\"";
    } else {
      line += ",\"" + traceEncode(event) + "\"";
    }
    std::ofstream(path, std::ios::app) << line << "\n";
  });
}

void TTHMain::WriteSqlAdvice() {
  if (!FSqlTraceActive) return;
  LogEvent("Generating Advice");
  th::db::setTraceHook(nullptr);
  FSqlTraceActive = false;
  std::ifstream in(tracePath());
  std::ofstream out(th::mapPath("C:\\Tallyhorn.ADV"));
  out << "--#SET FREQUENCY 100\n";
  const std::string marker = "\",\"" + th::text::upper(programFileName()) + "\",\"";
  std::string line;
  while (std::getline(in, line)) {
    auto p = line.find("\"Execute\"");
    if (p == std::string::npos) continue;
    std::string text = p + 11 <= line.size() ? line.substr(p + 11) : "";
    text = th::text::replaceAllIgnoreCase(text, "=0D=0A", " ");
    text = th::text::replaceAll(text, "==", "=");
    text = th::text::replaceAll(text, std::string(9, ' '), " ");
    text = th::text::replaceAll(text, std::string(4, ' '), " ");
    text = th::text::replaceAll(text, std::string(2, ' '), " ");
    auto m = th::text::upper(text).find(marker);
    std::string kept = (m == std::string::npos || m < 1) ? "" : text.substr(0, m - 1);
    out << kept << ";\n";
  }
}
