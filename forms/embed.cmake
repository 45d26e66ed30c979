# cmake -DOUT=<file.cpp> -DDIR=<forms folder> -DFILES=<a.json|pictures/b.png|...> -P embed.cmake
string(REPLACE "|" ";" files "${FILES}")
set(body "")
set(table "")
set(names "")
set(i 0)
foreach(f IN LISTS files)
  if(f STREQUAL "")
    continue()
  endif()
  if(f MATCHES "\\.json$")
    file(READ ${DIR}/${f} text)
    string(JSON type ERROR_VARIABLE err TYPE "${text}")
    if(err)
      message(FATAL_ERROR "forms/${f} is not valid JSON: ${err}")
    endif()
  endif()
  file(READ ${DIR}/${f} hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR size "${n} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
  string(APPEND body "const char d${i}[] = {${hex} 0};\n")
  string(APPEND table "  {\"${f}\", {d${i}, ${size}}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from forms/ by forms/embed.cmake.
#include <algorithm>
#include <map>

#include \"forms/Embedded.h\"
#include \"platform/ui/DesignSource.h\"

namespace {
${body}
const std::map<std::string, std::string_view>& files() {
  static const std::map<std::string, std::string_view> m = {
${table}  };
  return m;
}
}  // namespace

namespace forms {

std::string_view file(const std::string& path) {
  auto it = files().find(path);
  return it == files().end() ? std::string_view() : it->second;
}

std::vector<std::string> formNames() {
  std::vector<std::string> out;
  for (const auto& [path, data] : files())
    if (path.find('/') == std::string::npos && path.size() > 5 && path.ends_with(\".json\"))
      out.push_back(path.substr(0, path.size() - 5));
  return out;
}

void registerDesigns() { th::registerDesignSource({\"forms\", file, formNames}); }

}  // namespace forms
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
