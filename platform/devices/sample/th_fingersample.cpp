// th-fingersample <worker> [finger] [quality]: a line for the simulated reader's pipe, the demo
// finger of that worker as it lies on the glass. With --enrolled, the template as the demo site
// stores it (hex). The demo enrols syntheticFinger(worker x 10 + finger).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/devices/Fingerprint.h"

int main(int argc, char** argv) {
  bool enrolled = false;
  int pos[3] = {0, 1, 0};
  int n = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--enrolled") {
      enrolled = true;
      continue;
    }
    char* end = nullptr;
    const long v = std::strtol(a.c_str(), &end, 10);
    if (a.empty() || *end || n == 3) {
      n = -1;
      break;
    }
    pos[n++] = static_cast<int>(v);
  }
  if (n < 1) {
    std::fprintf(stderr, "usage: th-fingersample [--enrolled] <worker> [finger] [quality]\n");
    return 2;
  }
  const auto t = th::dev::syntheticFinger(static_cast<std::uint32_t>(pos[0]) * 10 + static_cast<std::uint32_t>(pos[1]));
  if (enrolled)
    std::printf("%s\n", th::dev::toHex(t).c_str());
  else
    std::printf("%d %s\n", pos[2], th::dev::toHex(th::dev::shiftedFinger(t, 3, -2)).c_str());
  return 0;
}
