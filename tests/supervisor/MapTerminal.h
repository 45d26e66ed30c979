#pragma once
// The map fixture: the supervisor's terminal with the real TMap in the map's place. openMap() logs the
// demo supervisor in and types the map code of the menu item (611 North Range, all activities, all
// workers, hours unless another measure digit is given).
#include <string>
#include <vector>

#include "host/Host.h"
#include "supervisor/Map.h"
#include "tests/supervisor/SupervisorTerminal.h"

namespace th::test {

class MapTerminal : public SupervisorTerminal {
 public:
  MapTerminal() {
    map_ = new TMap();
    adopt(map_);
  }
  TMap& m() { return *map_; }

  // "6" + item, then activity and worker ("0" for none, filled by the menu) and the measure digit.
  void openMap(const std::string& item = "11", const std::string& activity = "0", const std::string& worker = "0",
               char measure = '1') {
    login();
    keys("6" + item + activity + worker + std::string(1, measure));
  }
  // Map keys: digits as the main row's, "-" "+" "/" the keypad's, "E" Enter, "." the keypad's point.
  void mapKeys(const std::string& ks) {
    for (char c : ks) {
      if (c == '-') typeKey(th::vk::Subtract);
      else if (c == '+') typeKey(th::vk::Add);
      else if (c == '/') typeKey(th::vk::Divide);
      else if (c == '.') typeKey(th::vk::Decimal);
      else keys(std::string(1, c));
    }
  }
  const TMapElement& cursor() { return m().MapElements[static_cast<size_t>(m().SelectedElement)]; }
  int cursorPath() { return m().SelectedElement > 0 ? cursor().Path : -1; }
  // A map of the test's own: header row "name;list" under `map`, element rows from LOOKUP 1001 on,
  // and the menu item 61<item> that opens it.
  void addMap(int map, const std::string& header, const std::vector<std::string>& elements, char item) {
    sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (100, " + std::to_string(map) + ", 0, '" +
        header + "')");
    for (size_t i = 0; i < elements.size(); ++i)
      sql("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (100, " + std::to_string(1001 + i) +
          ", " + std::to_string(map) + ", '" + elements[i] + "')");
    sql(std::string("INSERT INTO KWX2.LUTS (GROUPTYPE, LOOKUP, SORTORDER, RESPONSE) VALUES (101, 61") + item +
        ", 0, 'Test Map;M" + std::to_string(map) + "')");
    sql(std::string("INSERT INTO VANTRELL.MODULEACCESS (MODULE, USERNAME, SUBMODULE) VALUES (-10, 'MGARCIA', 61") + item +
        ")");
  }
  // A processed punch (TIMETYPE 1) of `seconds` on a path of greenhouse 1.
  void addWork(int worker, const std::string& starting, int phase, int path, int seconds, int activity = 110,
               int plantCategory = 1) {
    sql("INSERT INTO KWX2.WORKDATA (EMPLOYEE, STARTING, STARTDATE, DURATION_SECS, DURATION_TIME, ACTIVITY, GREENHOUSE, "
        "PHASE, PATH, TIMETYPE, PLANT_CATEGORY, MODIFIER) VALUES (" +
        std::to_string(worker) + ", '" + starting + "', '" + starting.substr(0, 10) + "', " + std::to_string(seconds) +
        ", '01:00:00', " + std::to_string(activity) + ", 1, " + std::to_string(phase) + ", " + std::to_string(path) +
        ", 1, " + std::to_string(plantCategory) + ", 'PROCESS')");
  }

 private:
  TMap* map_ = nullptr;
};

}  // namespace th::test
