// th-bigsite <database folder>: grows the demo site of that folder (as th-mkdemo made it) into the
// big site of the benchmarks, in place.
#include <cstdio>
#include <exception>

#include "bench/bigsite/BigSiteRows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: th-bigsite <database folder>\n");
    return 2;
  }
  try {
    bigsite::grow(argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "th-bigsite: %s\n", e.what());
    return 1;
  }
}
