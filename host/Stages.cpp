// The numbered stages of the start-up: which routine runs at which step.
#include "host/Stages.h"

#include "host/Host.h"

namespace host {
ClosesQuery::~ClosesQuery() { q_.close(); }

// In the check-in the line goes to LogEventQuiet with "[CHK] " in front; at start-up it goes to
// LogEvent unchanged.
void StageLog::operator()(const std::string& text) const {
  if (checkIn)
    h.LogEventQuiet("[CHK] " + text);
  else
    h.LogEvent(text);
}

// Always goes to LogEvent, so the line is shown in both; only the tag depends on checkIn.
void StageLog::event(const std::string& text) const { h.LogEvent(checkIn ? "[CHK] " + text : text); }

// Closes first so the template line is changed on a closed query. It then writes the clock's SQL
// digits into line ClockLookup_Clock and opens the query through RunQuery, positioned on its first
// row.
void openClockLookup(TTHMain& h, th::db::Query& q, const std::string& errorTag) {
  q.close();
  q.setLine(TTHMain::ClockLookup_Clock, h.clockSql());
  h.RunQuery(errorTag, q, RunType::OpenFirst);
}
}  // namespace host

// Only a DbError of kind Refused is caught: it is logged and warned about, and the start-up goes
// on to the next step. Other DbErrors and all other exceptions pass through.
void TTHMain::runStage(int step) {
  using namespace host;
  try {
    runStageSteps(step);
  } catch (const th::db::DbError& e) {
    if (e.kind() != th::db::DbError::Kind::Refused) throw;
    // A configuration row the database refuses to read is configuration the terminal lacks: said
    // and reported as a warning, and the start-up goes on without it.
    LogEvent(std::string("...Configuration Not Readable: ") + e.what());
    ExceptionWarning("Unreadable", FClockState + ": Configuration NOT READABLE: " + e.what());
  }
}

// Numbers without a case fall to default and do nothing, so only the listed steps do any work.
void TTHMain::runStageSteps(int step) {
  using namespace host;
  switch (step) {
    case 110: soundStage(*this, "Audio\\Effects\\BadTone.wav"); break;
    case 120: stageBuiltInTexts(*this); break;
    case 130: stageNetworkDiscovery(*this); break;
    case 150: stageDatabaseConnection(*this); break;
    case 200:
      LogEvent(std::string(40, '-'));
      soundStage(*this, "Audio\\Effects\\GoodTone.wav");
      break;
    case 210: stageStartupIndicator(*this); break;
    case 220: stageClockLanguage(*this); break;
    case 230: stageTranslatedTexts(*this); break;
    case 240: stageRestartTimes(*this); break;
    case 250: stageAutoprocessing(*this); break;
    case 260: stageCorporateLogo(*this); break;
    case 270: soundStage(*this, "Audio\\Effects\\NewMail.wav"); break;
    case 280: stageKioskKeyboard(*this); break;
    case 290: stageServerTimeSync(*this); break;
    case 300: stageSpecialFeatures(*this); break;
    case 310: stageClockName(*this); break;
    case 320: stageDefaultPhase(*this); break;
    case 325: stageDefaultPaths(*this); break;
    case 330: stagePunchInScope(*this); break;
    case 340: stageActivities(*this); break;
    case 350: stageAttendanceOption(*this); break;
    case 380: stageScoopLine(*this); break;
    case 390: soundStage(*this, "Audio\\Effects\\Success.wav"); break;
    default: break;
  }
}
