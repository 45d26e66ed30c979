#pragma once
// The demo site (library th_demo, beside its rows in db/demo/*.sql, compiled in): the embedded
// database filled with the demo's rows and logo, and a whole demo drive root for th-mkdemo,
// scripts/demo, the host fixture and the benchmarks.
#include <string>

#include "platform/sys/Clock.h"

namespace demosite {

// Creates the embedded database in <folder> (th::db::createEmbeddedDatabase, replacing files that
// exist) and fills it with the demo site, its dates relative to `today` (local time).
void createDemoDatabase(const std::string& folder, th::SystemTime today);

// Lays out a demo drive root: <root>/db with the demo database, <root>/tallyhorn.json (root,
// databases DEMO -> sqlite <root>/db, a default credential row, alias connect/visible DEMO), and the
// terminal's own folders: Image/SET0/background.png and the four tones under Audio/Effects. Each is
// made only when missing. Returns the settings file path.
std::string makeDemoRoot(const std::string& root, th::SystemTime today);

// The demo rows' SQL as compiled in (db/demo/*.sql in name order).
const std::string& demoSql();

}  // namespace demosite
