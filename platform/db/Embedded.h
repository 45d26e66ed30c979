#pragma once
// The embedded database of the program and every test fixture: one sqlite file per schema, built from
// the schema SQL (db/schema) compiled into this library. The demo site's rows are not the database
// layer's: db/demo fills a database made here.
#include <string>

namespace th::db {

// Creates <folder>/kwx2.db, vantrell.db and ax.db from the schema, empty (replacing files that exist).
void createEmbeddedDatabase(const std::string& folder);

// The schema SQL texts as compiled in (schema: "KWX2", "VANTRELL", "AX").
const std::string& schemaSql(const std::string& schema);

}  // namespace th::db
