/*
 * Builds Query and Database components from their JSON design entries and registers these builders
 * under their kind names. Each entry is checked strictly: an unknown property, a property of the
 * wrong type or a field without a name throws DbError naming the component. An absent property
 * takes its default.
 */
#include <set>

#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace th::db {

namespace {

// The allowed sets include name and kind, which the builders do not read themselves, so entries
// that carry them still pass.
void checkKeys(const nlohmann::json& d, const std::string& name, const char* kind, const std::set<std::string>& known) {
  if (!d.is_object()) throw DbError(std::string(kind) + " " + name + ": design entry is not an object");
  for (auto it = d.begin(); it != d.end(); ++it)
    if (!known.count(it.key()))
      throw DbError(std::string(kind) + " " + name + ": unknown property \"" + it.key() + "\"");
}

template <class T>
T get(const nlohmann::json& d, const char* key, const std::string& name, T fallback) {
  auto it = d.find(key);
  if (it == d.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const std::exception&) {
    throw DbError(name + ": property \"" + key + "\" has the wrong type");
  }
}

std::unique_ptr<Component> makeQuery(const std::string& name, Form* owner, const nlohmann::json& d) {
  checkKeys(d, name, "Query", {"name", "kind", "tag", "database", "lines", "fields", "keyFields"});
  auto q = std::make_unique<Query>(name, owner);
  q->setTag(get<int>(d, "tag", name, 0));
  q->setDatabaseName(get<std::string>(d, "database", name, ""));
  q->setLines(get<std::vector<std::string>>(d, "lines", name, {}));
  q->setKeyFields(get<std::vector<std::string>>(d, "keyFields", name, {}));
  if (auto f = d.find("fields"); f != d.end()) {
    if (!f->is_array()) throw DbError("Query " + name + ": \"fields\" is not an array");
    // Fields are declared in array order. Each must be an object with only the listed keys and a
    // non-empty name.
    for (const auto& e : *f) {
      checkKeys(e, name, "Query field of", {"name", "type", "size", "calculated"});
      FieldDef def;
      def.name = get<std::string>(e, "name", name, "");
      if (def.name.empty()) throw DbError("Query " + name + ": a field without a name");
      def.type = parseFieldType(get<std::string>(e, "type", name, ""));
      def.size = get<int>(e, "size", name, 0);
      def.calculated = get<bool>(e, "calculated", name, false);
      q->declareField(std::move(def));
    }
  }
  return q;
}

std::unique_ptr<Component> makeDatabase(const std::string& name, Form* owner, const nlohmann::json& d) {
  checkKeys(d, name, "Database", {"name", "kind", "tag", "databaseName", "remoteDatabase", "loginPrompt", "serverType"});
  auto db = std::make_unique<Database>(name, owner);
  db->setTag(get<int>(d, "tag", name, 0));
  db->setDatabaseName(get<std::string>(d, "databaseName", name, ""));
  db->setLoginPrompt(get<bool>(d, "loginPrompt", name, false));
  return db;
}

}  // namespace

void registerComponents() {
  registerComponentKind("Query", makeQuery);
  registerComponentKind("Database", makeDatabase);
}

}  // namespace th::db
