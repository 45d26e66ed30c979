#pragma once
// A site with 100 times the demo's workers and their history, built once beside the benchmark
// terminal's demo folder. useSite() points the terminal's own database at it or back at the demo
// site, so the real views and steps read it through the names they always use.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchTerminal.h"
#include "bench/bigsite/BigSiteRows.h"

namespace bigsite {

struct Site {
  std::string demoFolder, bigFolder;
  Site() {
    BenchTerminal& t = benchTerminal();
    demoFolder = t.dbFolder;
    bigFolder = t.root + "/big";
    std::filesystem::copy(t.dbFolder, bigFolder);
    grow(bigFolder);
    nlohmann::json j = th::SiteSettings::current()->json();
    j["databases"]["BIG"] = {{"driver", "sqlite"}, {"path", bigFolder}};
    th::SiteSettings::install(j);
  }
};

inline Site& site() {
  static Site s;
  return s;
}

// The terminal's database ("DEMO") read from the big site (or from the demo site again).
inline void useSite(bool big) {
  Site& s = site();
  nlohmann::json j = th::SiteSettings::current()->json();
  j["databases"]["DEMO"]["path"] = big ? s.bigFolder : s.demoFolder;
  th::SiteSettings::install(j);
  if (th::db::Database* d = th::db::Database::find("DEMO")) d->disconnect();
}

}  // namespace bigsite
