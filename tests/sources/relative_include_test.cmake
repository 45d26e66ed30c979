# The build's include check over a small tree: includes by a relative path, however spelt, fail it and
# are named by file and line; includes from the top of the tree, system headers and a "../" that is
# no include pass.
file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/host/Logs.cpp "// The logs.\n#include <string>\n\n#include \"../punch/Mode.h\"\n")
file(WRITE ${SCRATCH}/packing/Pack.cpp "#include \"host/Host.h\"\n  #  include \"../supervisor/MenuModel.h\"\n")
file(WRITE ${SCRATCH}/platform/db/Query.h "#pragma once\n#include \"../../punch/Entry.h\"\n#include \"./Local.h\"\n")
file(WRITE ${SCRATCH}/punch/Odd.h "#include \"punch/../host/Host.h\"\n#include <../x.h>\n")

function(check expect_failure)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SCRATCH} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_failure AND rc EQUAL 0)
    message(FATAL_ERROR "the relative includes passed:\n${out}")
  elseif(NOT expect_failure AND NOT rc EQUAL 0)
    message(FATAL_ERROR "a tree without relative includes failed:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

check(TRUE)
foreach(said "host/Logs.cpp:4: #include \"../punch/Mode.h\""
             "packing/Pack.cpp:2: #  include \"../supervisor/MenuModel.h\""
             "platform/db/Query.h:2: #include \"../../punch/Entry.h\""
             "platform/db/Query.h:3: #include \"./Local.h\""
             "punch/Odd.h:1: #include \"punch/../host/Host.h\""
             "punch/Odd.h:2: #include <../x.h>")
  string(FIND "${out}" "${said}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not named: ${said}\n${out}")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/host/Logs.cpp
     "#include <string>\n#include \"punch/Mode.h\"\n// a path such as \"../punch\" in a comment\n")
file(WRITE ${SCRATCH}/platform/ui/Gui.cpp "#include <QtGui/QFont>\n#include \"platform/ui/qt/Render.h\"\n")
check(FALSE)
file(REMOVE_RECURSE ${SCRATCH})
