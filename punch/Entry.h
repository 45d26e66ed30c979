#pragma once
// The punch being made at the keypad, as values. A step keeps the digits typed here (`...Digits`)
// and its label shows them; once the step takes them their value is here too. What follows (the
// query lines that name the worker, the photograph, the punch recorded, its main event, the
// thank-you summary) is made from these values, never read back from a caption or a query line.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sys/Clock.h"

namespace punch {

struct Entry {
  std::int64_t worker = 0;       // identified by his number or his finger; 0 until then
  std::string workerDigits;      // his number as typed or identified; "?" when no finger matched
  bool scanned = false;          // identified by the fingerprint reader
  std::int64_t activity = 0;
  std::string activityDigits;    // the activity's digits as typed, or as a step wrote them ("0105")
  bool autoActivity = false;     // the activity was chosen for him (a scan's return or first punch)
  std::string activityShown;     // the activity's name as ActivityDescription shows it (his language)
  std::optional<std::int64_t> path;  // none: no location was given
  std::string refusedPath;       // a default location that is no path (configuration text), as read
  std::string pathDigits;        // the location's digits as typed, or the default as read
  std::string pathName;          // the path's label as the location step showed it
  std::int64_t part = 0;         // the part of the path, 0 for the whole
  std::string partDigits;        // as typed, or as a step wrote it
  std::int64_t quantity = 0;
  std::string quantityDigits;    // as typed, or as a step wrote it
  std::string bin;               // the bin's digits as typed, empty when none was asked
  std::string binDigits;         // the bin's digits while they are typed
  std::string binName;           // the machine a checklist's bin names ("Forklift: FL-2"), empty for none
  std::string sku;               // the SKU as shown, empty when none was asked
  std::string skuDigits;         // the SKU while it is typed (its root, the point, the index)
  std::string skuItem;           // the chosen item's ITEMID
  std::optional<std::int64_t> checklist;  // the worker's checklist taken (its SORTORDER)
  std::string checklistDigits;   // its number as typed, or the only one offered as read
  std::string checklistName;     // its name as its step showed it (TEXTLANG)
  std::string answerDigits;      // the checklist's answers typed, one digit a question
  std::string passwordDigits;    // a supervisor's password typed: compared in memory, never shown or logged
  th::SystemTime moment{};       // when the punch was made (set as it is recorded)

  void forgetActivity() {
    activity = 0;
    activityDigits.clear();
    activityShown.clear();
  }
  void forgetPath() {
    path.reset();
    refusedPath.clear();
    pathDigits.clear();
    pathName.clear();
  }
  void forgetBin() {
    bin.clear();
    binDigits.clear();
    binName.clear();
  }
};

}  // namespace punch
