#pragma once
// Where forms find their designs and the pictures the designs name. The platform holds no designs of
// its own: the program hands it its sources before it makes a form (the terminal its forms library,
// a test program whatever it builds from), and a form whose design no source holds fails naming it.
//
//   th::registerDesignSource({"forms", [](const std::string& path) { return lookup(path); }, names});
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace th {

struct DesignSource {
  std::string name;  // registering the same name again replaces the source
  // A file by its path in the source: a form's design "<Form>.json", a picture "pictures/Demo/Tile.png";
  // empty when the source has none.
  std::function<std::string_view(const std::string& path)> file;
  // Every form the source holds a design of.
  std::function<std::vector<std::string>()> formNames;
};

void registerDesignSource(DesignSource source);
bool designSourcesRegistered();

// The first registered source's file of that path; empty when none has it.
std::string_view designFile(const std::string& path);
// The text of the form's design ("<name>.json"); empty when no source has one.
std::string_view formDesign(const std::string& name);
// Names of every form of every source, sorted, once each.
std::vector<std::string> designedFormNames();

}  // namespace th
