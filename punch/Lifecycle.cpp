// The punch screen's life: creation, the first show, the launch into idle, the idle entry that every
// return to idle passes through, the inactivity time-out and the close that ends the program.
#include <filesystem>

#include "platform/sys/Desktop.h"
#include "platform/sys/MachineInfo.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"
#include "punch/paint/PaintTiles.h"

namespace {
// A screen-saver time as the site configures it: exactly "hh:nn:ss" with a valid time of day.
bool validTimeOfDay(const std::string& t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (t[i] < '0' || t[i] > '9') return false;
  int h = std::stoi(t.substr(0, 2)), m = std::stoi(t.substr(3, 2)), s = std::stoi(t.substr(6, 2));
  return h < 24 && m < 60 && s < 60;
}
}  // namespace

void TEmployee::FormCreate() {
  TTHMain& host = *THMain;
  host.LogEvent("[EMP] Initializing Employee Screen");
  setKeyPreview(true);

  KeyQueuePos = 0;
  KeyQueueLen = 0;
  TransactionStart = th::clock().now();
  FTeamPunchTeam = -1;
  FDesignWidth = 1024;
  FDesignHeight = 768;
  CheckInRow.setTag(0);
  IdleSummary.setTag(0);

  if (host.FDebugMode) {
    DEBUGPanel.setBounds(0, 0, 250, height());
    DEBUGPanel.setVisible(true);
  }
  FMayCorrectPaths = FMayBrowseAttendance = FMaySeeCosts = 0;
  if (!host.FKioskMode) {
    setBorderStyle(th::BorderStyle::Sizeable);
    setWindowState(th::WindowState::Maximized);
  }

  host.LogEvent("[EMP] Configuring Database Queries");
  for (th::db::Query* q : queries()) {
    q->close();
    q->setDatabaseName(host.FDatabaseName);
  }

  host.LogEvent("[EMP] Loading Fingerprint Scanner Driver");
  if (host.FFingerprintExpected) th::dev::fingerprintReader().initialise();

  // The design pictures: a black background until the site's picture loads, and the tiles.
  {
    th::Bitmap32 black(800, 600, th::argb(0, 0, 0));
    black.drawMode = ImageBG.picture().drawMode;
    black.masterAlpha = ImageBG.picture().masterAlpha;
    black.resampler = ImageBG.picture().resampler;
    ImageBG.setPicture(black);
  }
  punch::installTiles(*this);
  const std::string relative = "Image\\" + host.FImageSet + "\\background.png";
  host.LogEvent("[EMP] Loading Default Background Image (" + th::text::upper(std::filesystem::current_path().string()) +
                "\\" + relative + ")...");
  const std::string file = th::mapPath(relative);
  if (std::filesystem::exists(file)) {
    th::Bitmap32 loaded;
    if (loaded.loadFromFile(file)) {
      loaded.drawMode = ImageBG.picture().drawMode;
      loaded.masterAlpha = ImageBG.picture().masterAlpha;
      loaded.resampler = ImageBG.picture().resampler;
      ImageBG.setPicture(loaded);
      host.LogEvent("[EMP] ...Background Image Loaded");
    } else {
      host.LogEvent("[EMP] ...Background Image Loading Failed");
      host.LogEvent("[EMP] ...Background Set to Black");
    }
  } else {
    host.LogEvent("[EMP] ...Background Image Not Found");
    host.LogEvent("[EMP] ...Background Set to Black");
  }

  host.LogEvent("[EMP] Employee Screen Initialized");
  MenuChoice.setCaption("STARTUP");
  FFirstShowPending = true;
}

void TEmployee::FormShow() {
  if (!FFirstShowPending) return;
  FFirstShowPending = false;
  MenuChoice.setCaption("");
  FormShow2();
}

void TEmployee::FormShow2() {
  TTHMain& host = *THMain;
  if (host.FClockState != "STARTUP") host.LogEvent(std::string(45, '='));
  host.LogEventQuiet("[EMP] Preparing Tallyhorn");
  host.FClockState = "NORMAL";
  host.hide();
  setCaption(host.caption());

  host.LogEventQuiet("[EMP] Get Current Week Name...");
  th::db::Query& week = CurrentWeek;
  host.RunQuery("ERR-M01", week, RunType::OpenFirst);
  if (week.eof()) {
    txtWeek.setCaption("Unassigned");
    host.LogEvent("...Current Week Name is NOT CONFIGURED");
    week.close();
    host.ExceptionWarning("No Week", host.FClockState + ": Current Week Name is NOT CONFIGURED");
  } else {
    const std::string name = week.field("NAME").asString();
    txtWeek.setCaption(name);
    host.LogEventQuiet("[EMP] ...Current Week Name is " + name);
    week.close();
  }

  host.LogEventQuiet("[EMP] Retrieving screensaver times...");
  th::db::Query& saver = ScreenSaverTimes;
  host.RunQuery("ERR-M02", saver, RunType::OpenFirst);
  ScreenOnTime = "05:00:00";
  ScreenOffTime = "18:00:00";
  // A row that is not a valid "hh:nn:ss" keeps the default: the screen saver compares these as times
  // of day every five minutes.
  if (!saver.eof()) {
    std::string on = th::text::trim(saver.field("RESPONSE").asString());
    if (validTimeOfDay(on)) ScreenOnTime = on;
    saver.next();
    if (!saver.eof()) {
      std::string off = th::text::trim(saver.field("RESPONSE").asString());
      if (validTimeOfDay(off)) ScreenOffTime = off;
    }
  }
  saver.close();
  host.LogEventQuiet("[EMP] ...Screensaver  on time: " + ScreenOnTime);
  host.LogEventQuiet("[EMP] ...Screensaver off time: " + ScreenOffTime);

  txtTallyhorn.setCaption(host.txt(Txt::Tallyhorn) + " " + host.FClockNumber);
  txtTallyworks.setCaption(host.FClockName);
  txtVersion.setCaption(host.FSiteCode + "/" + host.FVersion + "/" + host.FVantrellVersion);

  host.LogEvent("");
  setMode(mode::Startup);
  TimerLaunch.setEnabled(true);
}

void TEmployee::TimerLaunchTimer() {
  TTHMain& host = *THMain;
  TimerLaunch.setEnabled(false);
  host.LogEventDebug("[EMP] TimerLaunch Triggered");
  if (host.FKioskMode) {
    setBorderStyle(th::BorderStyle::None);
    setWindowState(th::WindowState::Maximized);
    setLeft(0);
    setTop(0);
  }
  for (th::Timer* t : {&TimerSeconds, &TimerCheckin, &TimerScreenSaver, &TimerInactivity}) {
    t->setEnabled(false);
    t->setEnabled(true);
  }
  // Punches an earlier run held are tried from the idle screen as those of this run are.
  armJournalReplay();
  // Alerts a former run or the start-up delivered have their access rows written now.
  host.WriteHeldAccessRows();
  // Set up now what the first punch would otherwise wait for: the memory of its backgrounds, its
  // sounds. The memory goes first: the process's first panel-sized picture is the slow one to get.
  Painter.prepareBackgrounds();
  EmployeeScreen();
  PrepareSounds();
  th::sys::releaseFreeMemory();  // what the start-up built and dropped
}

void TEmployee::EmployeeScreen() {
  TTHMain& host = *THMain;
  setMode("[EMP] ", mode::Employee);
  host.LogEventDebug("EmployeeScreen() Started.");
  // The scoop line's screens give way to the idle screen.
  for (const FrontForm& f : frontForms())
    if (f.scoopLine && *f.slot) (*f.slot)->hide();
  // After a punch the journal holds for the database, the way back asks it nothing it would wait for.
  const bool punchHeld = screenState.punchHeld;
  ClearFields();
  screenState.punchHeld = punchHeld;

  if (!host.FFingerprintExpected) {
    host.LogEventQuiet("[EMP] Fingerprint driver not required");
    LastActivity1.setCaption("");
    LastActivity2.setCaption("");
  } else if (FFingerprintDriverMissing) {
    host.LogEventQuiet(host.txt(Txt::FingerprintScannerDriverNotFound));
    LastActivity1.setCaption(host.txt(Txt::FingerprintScannerDriverNotFound));
    LastActivity2.setCaption("");
  } else {
    host.LogEventQuiet("[EMP] " + host.txt(Txt::FingerprintScannerActive));
    LastActivity1.setCaption(host.txt(Txt::FingerprintScannerActive));
    LastActivity2.setCaption("");
    if (startFingerprintCapture) startFingerprintCapture();
  }

  host.LogEvent("[EMP] " + host.txt(Txt::SystemNormal));
  showStatus(punch::Status::Normal);
  DrawMainElements();
  // The check-in's own timer brings it once the database may answer again.
  if (!punchHeld) TimerCheckinTimer();
  screenState.punchHeld = false;
  restartInactivity(125000);
  host.ClockDatabase.disconnect();  // never throws; the next query connects again
  host.LogEventDebug("EmployeeScreen() Finished.");
}

void TEmployee::TimerInactivityTimer() {
  THMain->LogEventQuiet("");
  THMain->LogEventQuiet("[EMP] TimerInactivity Triggered");
  if (mode() == mode::Password && !entry.passwordDigits.empty()) passwordEntryFailed("timed out");
  ResetTallyhorn();
}

void TEmployee::FormClose(th::CloseAction& action) {
  if (FClosing) return;
  FClosing = true;
  TTHMain& host = *THMain;
  // Nothing starts from here on: the passes below only repaint.
  endProgram(0);
  if (host.FKioskMode) {
    host.LogEventQuiet("Reverting Keyboard Parameters");
    // Back to what the user had before the terminal slowed the keyboard down.
    th::sys::restoreKeyboardRepeat();
  }
  for (th::Label* l : {&LastActivity1, &LastActivity1A, &LastActivity2, &LastActivity2A}) l->setCaption("");
  Panel1.invalidate();
  th::app().processMessages();

  host.LogEventQuiet("");
  host.stopTheProgram();
  action = th::CloseAction::Hide;
}

void TEmployee::FormDestroy() {}

void TEmployee::PaintBox1Paint() {
  const bool debug = DEBUGPanel.visible();
  if (debug) THMain->LogEventQuiet("PaintBox1Paint() Started.");
  PaintBox1.setTag(1);
  if (debug) THMain->LogEventQuiet("PaintBox1Paint() Finished.");
}
