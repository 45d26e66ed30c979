#pragma once
// One terminal for the whole benchmark run (the form globals allow one host and one punch screen): the
// demo site in a drive root of its own, the host form connected as the start-up leaves it, and the
// punch screen shown at 1920 x 1080 in idle mode.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/demo/DemoSite.h"
#include "forms/Embedded.h"
#include "host/Host.h"
#include "host/Program.h"
#include "platform/sys/MachineInfo.h"
#include "platform/db/Database.h"
#include "platform/sys/Settings.h"
#include "platform/ui/Application.h"
#include "punch/Employee.h"

// The processor time of the calling thread: beside wall time on a machine others load.
inline double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct BenchTerminal {
  std::string root;
  std::string dbFolder;
  TEmployee* screen = nullptr;
};

inline BenchTerminal& benchTerminal() {
  static BenchTerminal* t = [] {
    auto* b = new BenchTerminal;
    th::sys::settleMallocForLongRun();  // as the terminal's start does
    th::screen().width = 1920;
    th::screen().height = 1080;
    char tmpl[] = "/tmp/tallyhorn-bench-XXXXXX";
    b->root = ::mkdtemp(tmpl);
    // The demo folder goes when the benchmark program ends (the terminal itself is left standing).
    static const struct RemoveAtExit {
      std::string root;
      ~RemoveAtExit() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
      }
    } removeAtExit{b->root};
    b->dbFolder = b->root + "/db";
    const std::string settings = demosite::makeDemoRoot(b->root, th::clock().now());
    th::SiteSettings::install(nlohmann::json::parse(std::ifstream(settings)));
    th::db::registerComponents();
    forms::registerDesigns();
    std::vector<std::string> args{"/opt/tallyhorn/tallyworks", "101", "DEMO", "DESKTOP"};
    host::setCommandLine(args);
    THMain = new TTHMain(args);
    THMain->FClockState = "NORMAL";
    THMain->ConfigureConnection();
    b->screen = new TEmployee();
    Employee = b->screen;
    b->screen->MenuChoice.setCaption("");
    b->screen->FFirstShowPending = false;  // shown without the first show's lookups
    b->screen->setBounds(0, 0, 1920, 1080);
    b->screen->show();
    b->screen->Painter.prepareBackgrounds();  // as the launch does
    return b;
  }();
  return *t;
}
