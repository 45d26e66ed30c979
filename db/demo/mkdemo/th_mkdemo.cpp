// th-mkdemo <root>: the demo drive root (database files and tallyhorn.json), each only when missing.
#include <cstdio>
#include <exception>

#include "db/demo/DemoSite.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: th-mkdemo <root>\n");
    return 2;
  }
  try {
    std::string settings = demosite::makeDemoRoot(argv[1], th::clock().now());
    std::printf("demo root %s ready (settings %s)\n", argv[1], settings.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "th-mkdemo: %s\n", e.what());
    return 1;
  }
}
