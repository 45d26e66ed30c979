// The two scales: every message is shown and rated against the SKU's limits; on the right scale a
// stable, in-limit weighing after an empty pan becomes a case: it is journaled on the terminal's
// disk, the conveyor pulses, the row goes to kwx2.grading (the journal holds it until the database
// takes it), the figures move on.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/Host.h"
#include "packing/CaseJournal.h"
#include "packing/ScaleMessage.h"
#include "packing/TOV.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"
#include "platform/sys/Journal.h"

using packing::groupedNumber;

namespace {

constexpr int kLongestMessage = 14;
constexpr int kInvalidSpinnerHold = -10;
constexpr int kPulseTurnMs = 25;

const char* const kSpinner[8] = {"|....", ".|...", "..|..", "...|.", "....|", "...|.", "..|..", ".|..."};

void setMoving(th::Label& weight, bool& kept, bool moving) {
  kept = moving;
  th::FontStyle style = weight.font().style;
  style = moving ? (style | th::fsUnderline) : (style & ~th::fsUnderline);
  weight.setFontStyle(style);
  weight.invalidate();
}

void setUnderline(th::Label& l, bool on) {
  th::FontStyle style = l.font().style;
  l.setFontStyle(on ? (style | th::fsUnderline) : (style & ~th::fsUnderline));
  l.invalidate();
}

}  // namespace

bool TTOV::IsFloat(const std::string& text) { return packing::parseDecimal(text).has_value(); }

void TTOV::ComPort2RxChar(int count) { scaleMessage(false, count); }
void TTOV::ComPort3RxChar(int count) { scaleMessage(true, count); }

void TTOV::spin(th::Label& spinner, int& position) {
  if (position < 0) {
    ++position;  // the position of "K" stays a while after an invalid message
    return;
  }
  spinner.setCaption(kSpinner[position % 8]);
  position = (position + 1) % 8;
  spinner.invalidate();
}

// A scale's messages are framed by their own end, a carriage return (a line feed after it is no
// message), however the port's reads cut them: two messages read at once are two messages, and a
// message read in pieces is one.
void TTOV::scaleMessage(bool right, int count) {
  th::SerialPort& port = right ? RightScalePort : LeftScalePort;
  th::Label& spinner = right ? ProgressRight : ProgressLeft;
  int& position = right ? FRightSpinner : FLeftSpinner;
  std::string& pending = right ? FRightPending : FLeftPending;

  if (count < 0) {
    handleMessage(right, demonstrationMessage(right, count));
    return;
  }
  if (count == 0) {
    port.read(port.waiting());
    pending.clear();
    th::app().processMessages();
    spin(spinner, position);
    return;
  }
  pending += port.read(count);
  for (size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
    std::string text = pending.substr(0, end + 1);
    pending.erase(0, end + 1);
    if (text.size() == 1) continue;  // the line feed of a carriage return and line feed
    // Line noise ran into the message: dropped up to the message's start, and the message counts.
    if (text.size() > kLongestMessage) text = packing::messageAfterNoise(text);
    if (text.empty()) {
      spin(spinner, position);
      continue;
    }
    handleMessage(right, text);
  }
  // Noise without an end: no more is kept than the start of a message could be.
  if (pending.size() >= kLongestMessage) pending.erase(0, pending.size() - (kLongestMessage - 1));
}

void TTOV::handleMessage(bool right, const std::string& text) {
  th::Label& weightLabel = right ? Scale2 : Scale1;
  th::Label& spinner = right ? ProgressRight : ProgressLeft;
  int& position = right ? FRightSpinner : FLeftSpinner;
  const packing::ScaleMessage m = packing::parseScaleMessage(text);
  if (!m.valid) {
    spinner.setCaption(std::to_string(m.kPosition));
    position = kInvalidSpinnerHold;
    spinner.invalidate();
    spin(spinner, position);
    return;
  }

  weightLabel.setCaption(m.weightText);
  weightLabel.invalidate();
  const double weight = rateWeight(m, right);
  if (!right) setMoving(weightLabel, LeftScaleMoving, m.moving);
  if (LeftScaleState != PaintedLeftState || RightScaleState != PaintedRightState) {
    PaintedLeftState = LeftScaleState;
    PaintedRightState = RightScaleState;
    composeBackground(true, right);
    invalidate();
    th::app().processMessages();
  }
  if (right) watchForCase(m, weight);
  spin(spinner, position);
}

// Demonstration: a made-up weight, always moving (the remainder of a negative count is never large
// enough for the at-rest unit).
std::string TTOV::demonstrationMessage(bool right, int count) {
  const double kg = -count / 20.0 - 3;
  std::string number = groupedNumber(kg, 3);
  std::string padded = std::string(11, ' ') + number;
  padded = padded.substr(padded.size() - 9);
  return padded + ((count % 5) >= (right ? 2 : 3) ? "KG" : "KGM");
}

// The weight against the SKU's limits: the scale's deviation label and state (0 below or negative,
// 1 above, 2 within). Returns the weight, 0 for a negative one.
double TTOV::rateWeight(const packing::ScaleMessage& m, bool right) {
  th::Label& deviation = right ? Scale2d : Scale1d;
  ScaleState& state = right ? RightScaleState : LeftScaleState;
  double weight = 0;
  if (!m.negative) {
    const std::string w = IsFloat(m.weightText) ? m.weightText : "00.000";
    weight = packing::parseDecimal(w).value_or(0);
    const double lower = FLowerLimit, upper = FUpperLimit;
    if (weight < lower) {
      deviation.setCaption("- " + groupedNumber(lower - weight, 3));
      state = ScaleState::BelowOrNegative;
    } else if (weight > upper) {
      deviation.setCaption("+ " + groupedNumber(weight - upper, 3));
      state = ScaleState::Above;
    } else {
      deviation.setCaption("Ok     ");
      state = ScaleState::Within;
    }
  } else {
    deviation.setCaption("");
    state = ScaleState::BelowOrNegative;
  }
  deviation.invalidate();
  return weight;
}

// The right scale: an empty pan arms the next case; the third at-rest reading in a row of an
// in-limit weight records it.
void TTOV::watchForCase(const packing::ScaleMessage& m, double weight) {
  if (CaseArmed == 0 && (m.negative || weight <= FSku.weightThreshold)) CaseArmed = 1;
  setMoving(Scale2, RightScaleMoving, m.moving);
  if (FPulsing) return;  // readings while the conveyor runs do not count
  if (m.moving) {
    StableReadings = 0;
  } else {
    ++StableReadings;
    if (!m.negative && CaseArmed == 1 && StableReadings > 2 && RightScaleState == ScaleState::Within) recordCase(m.weightText, weight);
  }
}

void TTOV::recordCase(const std::string& weightText, double weight) {
  TTHMain& host = *THMain;
  // What the row says is fixed now: a key pressed while the conveyor runs changes the next case.
  const packing::GradedSku sku = FSku;
  const long long worker = FWorker.number, activity = FWorker.activity;
  const th::SystemTime now = th::clock().now();

  const long long interval = std::chrono::duration_cast<std::chrono::milliseconds>(now - LastCaseTime).count();
  CurrentTime.setCaption(groupedNumber(interval / 1000.0, 1) + "s");
  CurrentTime.invalidate();
  if (sku.minTime <= interval && interval <= sku.maxTime) countInterval(interval, weight, sku);

  packing::GradedCase graded;
  graded.worker = worker;
  graded.scale = std::stoll(host.clockSql());
  graded.sku = sku.number;
  graded.activity = activity;
  graded.elapsed = IntervalRing.back();
  graded.at = th::wholeSecond(host.serverNow());  // the row carries the database server's time
  graded.event = "SKU " + std::to_string(sku.number) + " " + weightText;
  // The case is on the terminal's disk before it leaves on the belt: whatever ends the program from
  // here on, the next start writes it.
  const bool valid = caseValues(graded, weight, sku);
  if (!FCasesOfSecond.empty() && FCasesOfSecond.front().at != graded.at) FCasesOfSecond.clear();
  graded.index = static_cast<std::int64_t>(FCasesOfSecond.size());
  graded.alike = std::count_if(FCasesOfSecond.begin(), FCasesOfSecond.end(),
                               [&](const packing::GradedCase& c) { return packing::sameValues(c, graded); });
  FCasesOfSecond.push_back(graded);
  bool held = false;
  if (valid) {
    try {
      packing::CaseJournal::ofThisTerminal(host.FDatabaseName).append(graded);
      held = true;
    } catch (const std::exception& e) {
      host.LogEventQuiet(std::string("[TOV] Case Not Held: ") + e.what());
    }
  }
  FRecording = held;
  runConveyor(true);
  FRecording = false;
  if (held) writeHeldCases(&graded);
  else if (valid) storeUnheld(graded);

  // The next case's interval runs from here: after this one's pulse and row.
  LastCaseTime = th::clock().now();
  CaseArmed = 0;
  IdleTicks = 0;
  IdleCountdown.setCaption("Count");
  ++FCaseCount;
  Counter.setCaption(std::to_string(FCaseCount));
  Counter.invalidate();
  if (FCaseCount % 10 == 0) readStatistics(true, false);
  else if (FCaseCount % 10 == 5) readStatistics(false, false);
  runDueCheckIn();
}

// An accepted interval joins the last five; once there are five, the current rates are theirs.
void TTOV::countInterval(long long interval, double weight, const packing::GradedSku& sku) {
  std::rotate(IntervalRing.begin(), IntervalRing.begin() + 1, IntervalRing.end());
  std::rotate(WeightRing.begin(), WeightRing.begin() + 1, WeightRing.end());
  IntervalRing.back() = static_cast<int>(interval);
  WeightRing.back() = weight;
  if (!std::all_of(IntervalRing.begin(), IntervalRing.end(), [](int i) { return i != 0; })) return;
  double S = 0, W = 0;
  for (int i : IntervalRing) S += i;
  for (double w : WeightRing) W += w;
  W /= 5;
  const double casesPerHour = 3600 / (S / 5000);
  CurrentCasesPerHour.setCaption(groupedNumber(casesPerHour, 1));
  CurrentKgPerHour.setCaption(groupedNumber(W * casesPerHour, 1));
  CurrentMinPerPallet.setCaption(
      sku.unitsPerPallet != 0 ? groupedNumber(60 / (casesPerHour / static_cast<double>(sku.unitsPerPallet)), 2) : "00.00");
  CurrentAvgKg.setCaption(groupedNumber(W, 3));
}

// The row's values, each a plain decimal the literal helpers check again when the row is filled.
bool TTOV::caseValues(packing::GradedCase& graded, double weight, const packing::GradedSku& sku) {
  graded.weight = weight;
  graded.minimum = sku.minAccept * 1000;
  graded.maximum = sku.maxAccept * 1000;
  graded.target = sku.targetWeight;
  try {
    packing::caseTexts(graded);
    return true;
  } catch (const std::exception& e) {
    THMain->LogEventQuiet(std::string("[TOV] Case Not Recorded: ") + e.what());
    THMain->LogMainEvents("[CASE NOT RECORDED   ]  " + graded.event);
    return false;
  }
}

void TTOV::storeUnheld(const packing::GradedCase& graded) {
  TTHMain& host = *THMain;
  std::string why;
  if (writeCase(graded, true, why) == CaseOutcome::Recorded) return;
  host.LogEventQuiet("[TOV] Case Not Recorded: " + why);
  host.LogEventQuiet("[TOV] Failed Query:\n\n" + th::text::trim(CaseRow.sql()));
  host.LogMainEvents("[CASE NOT RECORDED   ]  " + graded.event);
  host.LogEventQuiet("[TOV] CASE NOT RECORDED, NOT HELD");
}

void TTOV::sendToController(const std::string& command) {
  if (!ConveyorPort.connected()) {
    if (THMain) THMain->LogEventQuiet("[TOV] Conveyor Not Open, Not Sent: " + command);
    return;
  }
  try {
    ConveyorPort.write(command);
  } catch (const std::exception& e) {
    if (THMain) THMain->LogEventQuiet(std::string("[TOV] Conveyor Command Failed: ") + command + ": " + e.what());
  }
}

// The pulse is timed by the clock: the messages let run meanwhile do not lengthen it. The manual
// run blinks its labels at every turn.
void TTOV::pulseFor(int lengthMs, bool blink, bool both) {
  th::Clock& clock = th::clock();
  const int64_t end = clock.monotonicMs() + lengthMs;
  for (int64_t now = clock.monotonicMs(); now < end; now = clock.monotonicMs()) {
    th::app().wait(std::min<int64_t>(end - now, kPulseTurnMs));
    if (th::app().terminated()) return;
    if (!blink) continue;
    if (both) setUnderline(Conveyor, !(Conveyor.font().style & th::fsUnderline));
    setUnderline(Conveyor2, !(Conveyor2.font().style & th::fsUnderline));
  }
}

void TTOV::runConveyor(bool forCase) {
  if (FPulsing) {
    // One pulse at a time: a key or case arriving while the conveyor runs does not start another.
    if (THMain) THMain->LogEventQuiet("[TOV] Conveyor Already Running");
    return;
  }
  std::unique_lock<std::recursive_mutex> lock(ConveyorLock, std::defer_lock);
  if (forCase) lock.lock();
  // However the pulse ends (its time, the program ending, a failure thrown through the wait), a
  // conveyor that runs is stopped.
  struct PulseState {
    TTOV& s;
    ~PulseState() {
      s.stopConveyor();
      s.FPulsing = false;
      s.StableReadings = 0;
      setUnderline(s.Conveyor, false);
      setUnderline(s.Conveyor2, false);
    }
  } clearAfter{*this};
  FPulsing = true;

  const int first = FFirstPulseMs, second = FSecondPulseMs;
  if (first > 0) {
    setUnderline(Conveyor, true);
    setUnderline(Conveyor2, true);
    FConveyorRunning = true;
    sendToController(packing::ConveyorFirstPulse);
    pulseFor(first, !forCase, true);
    setUnderline(Conveyor, false);
  }
  const bool stoppedMeanwhile = first > 0 && !FConveyorRunning;  // the station's exit
  if (second > 0 && !stoppedMeanwhile && !th::app().terminated()) {
    setUnderline(Conveyor2, true);
    FConveyorRunning = true;
    sendToController(packing::ConveyorSecondPulse);
    pulseFor(second, !forCase, false);
    setUnderline(Conveyor2, false);
  }
}

void TTOV::stopConveyor() {
  if (!FConveyorRunning) return;
  FConveyorRunning = false;
  sendToController(packing::ConveyorEnd);
}

// The case row from its values, with the moment it was weighed where the database's clock would
// stand: at once or later, the row says when the case was graded, and the journal finds it by it.
void TTOV::fillCaseRow(const packing::GradedCase& c) {
  const packing::CaseTexts t = packing::caseTexts(c);
  CaseRow.setLine(CaseRow_Moment, "TIMESTAMP(" + th::sql::timestamp(c.at) + ")");
  CaseRow.setLine(CaseRow_Worker, th::sql::integer(c.worker));
  CaseRow.setLine(CaseRow_Scale, th::sql::integer(c.scale));
  CaseRow.setLine(CaseRow_Sku, th::sql::integer(c.sku));
  CaseRow.setLine(CaseRow_Weight, t.weight);
  CaseRow.setLine(CaseRow_Minimum, "0" + t.minimum);
  CaseRow.setLine(CaseRow_Maximum, "0" + t.maximum);
  CaseRow.setLine(CaseRow_Activity, th::sql::integer(c.activity));
  CaseRow.setLine(CaseRow_Elapsed, th::sql::integer(c.elapsed));
  CaseRow.setLine(CaseRow_Target, "0" + t.target);
}
