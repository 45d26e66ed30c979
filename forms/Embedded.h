#pragma once
// The files of forms/ compiled into the program (library th_forms): the design of every form and
// the pictures the designs name.
#include <string>
#include <string_view>
#include <vector>

namespace th {

// The text of forms/<name>.json; empty when there is no such form.
std::string_view embeddedFormDesign(const std::string& name);
// Names of every embedded form, sorted.
std::vector<std::string> embeddedFormNames();
// A file of forms/ by its path there ("pictures/Demo/Tile.png"); empty when none.
std::string_view embeddedResource(const std::string& path);

}  // namespace th
