#pragma once
// The punch being made at the keypad, as values. A step's label shows the digits while they are
// typed; once the step takes them their value is here, and what follows (the query lines that name
// the worker, the photograph, the punch recorded) is made from these values, never read back from a
// caption or a query line.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sys/Clock.h"

namespace punch {

struct Entry {
  std::int64_t worker = 0;       // identified by his number or his finger; 0 until then
  bool scanned = false;          // identified by the fingerprint reader
  std::int64_t activity = 0;
  bool autoActivity = false;     // the activity was chosen for him (a scan's return or first punch)
  std::optional<std::int64_t> path;  // none: no location was given
  std::string refusedPath;       // a default location that is no path (configuration text), as read
  std::int64_t part = 0;         // the part of the path, 0 for the whole
  std::int64_t quantity = 0;
  std::string bin;               // the bin's digits as typed, empty when none was asked
  std::string sku;               // the SKU as shown, empty when none was asked
  std::optional<std::int64_t> checklist;  // the worker's checklist taken (its SORTORDER)
  th::SystemTime moment{};       // when the punch was made (set as it is recorded)

  void forgetPath() {
    path.reset();
    refusedPath.clear();
  }
};

}  // namespace punch
