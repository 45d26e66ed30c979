#pragma once
// The embedded database of the demo, the program and every test fixture, built from the schema and
// demo SQL compiled into this library.
#include <string>

#include "platform/sys/Clock.h"

namespace th::db {

// Creates <folder>/kwx2.db, vantrell.db and ax.db from the schema (replacing files that exist) and,
// with withDemo, fills them with the demo site, its dates relative to `today` (local time).
void createEmbeddedDatabase(const std::string& folder, bool withDemo, SystemTime today);

// Lays out a demo drive root: <root>/db with the demo database, <root>/tallyhorn.json (root,
// databases DEMO -> sqlite <root>/db, a default credential row, alias connect/visible DEMO), and the
// terminal's own folders: Image/SET0/background.png and the four tones under Audio/Effects. Each is
// made only when missing. Returns the settings file path.
std::string makeDemoRoot(const std::string& root, SystemTime today);

// The schema and demo SQL texts as compiled in (schema: "KWX2", "VANTRELL", "AX").
const std::string& schemaSql(const std::string& schema);
const std::string& demoSql();

}  // namespace th::db
