#pragma once
// The keypad dialogue's fixture: the punch screen on the demo site, idle, and a worker taken into mode
// Activity as his identification leaves him (worker number, his row and his activity list prepared).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Keys.h"
#include "tests/punch/PunchTerminal.h"

namespace th::test {

class DialogTerminal : public PunchTerminal {
 public:
  DialogTerminal() { start(); }

  // Mode Activity for the worker: his number entered (his row and activity list on him), the list
  // of this terminal with every activity, painted.
  void enterActivity(int worker) {
    TEmployee& s = e();
    s.enterWorker(worker);
    s.ActivityList.setLine(TEmployee::ActivityList_Fingerprint, "1");
    s.ActivityList.setLine(TEmployee::ActivityList_Clock, host().FClockNumber);
    s.setMode("[EMP] ", mode::Activity);
    s.DrawActivityElements();
  }

  // A new activity of terminal 101 that `worker` may do, with its rule columns; `extra` is a column
  // list and values to set besides ("QUERYLOCATION = 1, UNITS = 'Crates'").
  void addActivity(int activity, const std::string& extra, int worker = 1001) {
    sql("INSERT INTO KWX2.ACTIVITY (ACTIVITY, NAME, ACTIVITYTYPE, STATUS, FINGERPRINTREQ, DEFAULTLOCATION) VALUES (" +
        std::to_string(activity) + ", 'Activity " + std::to_string(activity) + "', 1, 1, 0, '900')");
    if (!extra.empty()) sql("UPDATE KWX2.ACTIVITY SET " + extra + " WHERE ACTIVITY = " + std::to_string(activity));
    sql("INSERT INTO KWX2.TALLYHORNACTIVITY (CLOCK, ACTIVITY) VALUES (101, " + std::to_string(activity) + ")");
    allow(worker, activity);
  }
  void allow(int worker, int activity) {
    sql("INSERT INTO KWX2.SKILL (EMPLOYEE, ACTIVITY, SKILL) VALUES (" + std::to_string(worker) + ", " +
        std::to_string(activity) + ", 1)");
  }

  void type(const std::string& digits) { typeDigits(digits); }
  void cancel() { typeKey(th::vk::Back); }

  // Punches handed to their recording so far (each logs its change to mode Punch).
  int punches() const { return logCount("[PUN] Punch Requested") + logCount("[PUN] >>> MODE: Punch"); }
  bool punchRequested() const { return punches() > 0; }

  // Types the keys; `atPunch` then holds the entry captions as the last key's step left them for the
  // recording (read while the recording shows its thank-you screen, before the reset clears them).
  std::map<std::string, std::string> atPunch;
  void typeToPunch(const std::string& digits) {
    if (digits.size() > 1) type(digits.substr(0, digits.size() - 1));
    atPunch.clear();
    th::app().post([this] {
      for (const char* name : {"ActivityNumber", "ActivityDescription", "Location", "LocationDescription", "Partial",
                               "PartialDescription", "Quantity", "QuantityDescription", "Bin", "BinDescription", "SKU",
                               "SKUDescription"})
        atPunch[name] = e().component<th::Label>(name).caption();
    });
    type(digits.substr(digits.size() - 1));
  }
  int tones(const std::string& file) const {
    int n = 0;
    for (const std::string& f : played()) n += f == file;
    return n;
  }
  int badTones() const { return tones("BadTone.wav"); }
  int goodTones() const { return tones("GoodTone.wav"); }

  // The paths the location step offers, in order.
  std::vector<int64_t> offeredPaths() {
    std::vector<int64_t> out;
    th::db::Query& q = e().LocationPaths;
    if (!q.active()) return out;
    for (q.first(); !q.eof(); q.next()) out.push_back(q.field("PATH").asInteger());
    return out;
  }
};

}  // namespace th::test
