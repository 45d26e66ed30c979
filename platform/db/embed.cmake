# Writes OUT, a C++ source holding the schema SQL texts as string literals.
# -DOUT=<file> -DSCHEMA_DIR=<db/schema>
set(body "// Generated from db/schema; do not edit.\n#include <string>\nnamespace th::db::embedded {\n")
foreach(schema kwx2 vantrell ax)
  set(f ${SCHEMA_DIR}/${schema}.sql)
  if(EXISTS ${f})
    file(READ ${f} text)
  else()
    set(text "")
  endif()
  string(APPEND body "extern const std::string ${schema}_sql;\nconst std::string ${schema}_sql = R\"thsql(${text})thsql\";\n")
endforeach()
string(APPEND body "}\n")
# Rewritten only when it changed, so what includes it is not rebuilt for nothing.
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
