#pragma once
// The device back-ends a build may leave out when their library is missing (cmake/BackEnds.cmake).
// Site settings that name one this build lacks are refused at start-up instead of running without it.
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace th::sys {

// "gpiod", "sensors": those of this build that settings can name.
const std::set<std::string>& builtBackEnds();

// What a setting asks of a back-end not in `built`, named by its key; "" when nothing.
std::string missingBackEnd(const nlohmann::json& settings, const std::set<std::string>& built = builtBackEnds());

}  // namespace th::sys
