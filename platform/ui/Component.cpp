/*
 * Holds the kind-to-factory map behind one mutex; registering a kind name again replaces its
 * factory, and a lookup returns a pointer into the map or nullptr.
 */
#include "platform/ui/Component.h"

#include <map>
#include <mutex>

namespace th {

namespace {
std::map<std::string, ComponentFactory>& registry() {
  static std::map<std::string, ComponentFactory> r;
  return r;
}
std::mutex g_m;
}  // namespace

void registerComponentKind(const std::string& kind, ComponentFactory factory) {
  std::lock_guard<std::mutex> g(g_m);
  registry()[kind] = std::move(factory);
}

const ComponentFactory* componentFactory(const std::string& kind) {
  std::lock_guard<std::mutex> g(g_m);
  auto it = registry().find(kind);
  return it == registry().end() ? nullptr : &it->second;
}

}  // namespace th
