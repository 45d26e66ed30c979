#pragma once
// The files of forms/ compiled into the program (library th_forms): the design of every form and
// the pictures the designs name. platform/ui knows none of them until registerDesigns() hands them
// over as its design source "forms". The call is explicit, made where a program starts (app/main.cpp,
// the test fixture, the benchmarks' terminal): an initialiser in this static library would be dropped
// by the linker, since nothing else refers to it.
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// Registers forms/ with platform/ui (th::registerDesignSource); calling it again changes nothing.
void registerDesigns();

// A file of forms/ by its path there ("Demo.json", "pictures/Demo/Tile.png"); empty when none.
std::string_view file(const std::string& path);
// Names of every embedded form, sorted.
std::vector<std::string> formNames();

}  // namespace forms
