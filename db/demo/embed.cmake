# Writes OUT, a C++ source holding the demo rows' SQL (every DEMO_DIR/*.sql in name order) as one
# string literal.
# -DOUT=<file> -DDEMO_DIR=<db/demo>
set(body "// Generated from db/demo; do not edit.\n#include <string>\nnamespace demosite::embedded {\n")
file(GLOB demo_files ${DEMO_DIR}/*.sql)
list(SORT demo_files)
set(demo "")
foreach(f ${demo_files})
  file(READ ${f} text)
  string(APPEND demo "${text}\n")
endforeach()
string(APPEND body "extern const std::string demo_sql;\nconst std::string demo_sql = R\"thsql(${demo})thsql\";\n}\n")
# Rewritten only when it changed, so what includes it is not rebuilt for nothing.
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
