// The numbered stages of the start-up.
#include "host/Host.h"

void TTHMain::runStage(int step) {
  switch (step) {
    default:
      break;
  }
}
