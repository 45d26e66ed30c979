// The keys of mode Supervisor: each extends or shortens the typed code, or leaves; a code that
// changed is checked (worker and activity lookups) and handed to its command; then the menu is
// painted again.
#include <memory>
#include <vector>

#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "platform/ui/Keys.h"
#include "supervisor/Menu.h"
#include "supervisor/TerminalStatus.h"

namespace supervisor {

namespace {

bool beginsWith91(const std::string& code) { return code.rfind("91", 0) == 0; }

bool isHelpKey(uint16_t key) { return key == th::vk::Multiply || key == th::vk::Help || key == th::vk::Oem151; }

bool isLeaveKey(uint16_t key) { return key == th::vk::Return || key == th::vk::LineFeed || key == th::vk::Equals; }

bool found(const th::db::Query& q) { return q.active() && !q.eof(); }

// The menus hung on punch screens, the last hung last.
std::vector<Menu*>& attached() {
  static std::vector<Menu*> menus;
  return menus;
}

}  // namespace

Menu::Menu(TEmployee& screen)
    : s_(screen),
      MenuItems(screen.component<th::db::Query>("SDQuery28")),
      WorkerLookup(screen.component<th::db::Query>("SDQuery25")),
      ActivityLookup(screen.component<th::db::Query>("SDQuery26")) {}

Menu::~Menu() { std::erase(attached(), this); }

Menu& attachMenu(TEmployee& screen) {
  auto menu = std::make_shared<Menu>(screen);
  attached().push_back(menu.get());
  screen.Supervisor.keyDown = [menu](uint16_t& key, th::ShiftState shift) { menu->keyDown(key, shift); };
  screen.Supervisor.draw = [menu] { menu->DrawSuperElements(); };
  screen.Supervisor.fieldsCleared = [m = menu.get()] { m->forget(); };
  screen.Supervisor.code = [m = menu.get()] { return m->code(); };
  screen.Supervisor.setCode = [m = menu.get()](const std::string& code) { m->setCode(code); };
  // The menu's own function must not hold the menu, or the menu is never freed with the screen.
  menu->paintStatusScreen = [m = menu.get()] { StatusMap(m->screen()).paint(*m); };
  return *menu;
}

Menu* menuOf(const TEmployee& screen) {
  const std::vector<Menu*>& menus = attached();
  for (auto m = menus.rbegin(); m != menus.rend(); ++m)
    if (&(*m)->screen() == &screen) return *m;
  return nullptr;
}

void Menu::setCode(const std::string& code) {
  code_ = code;
  s_.MenuChoice.setCaption(code_);
}

void Menu::run(const MenuCommand& cmd) {
  keep(cmd);
  cmd.command->open(*this, cmd);
}

void Menu::keyDown(uint16_t& key, th::ShiftState shift) {
  const std::string code = code_;
  if (keyBeforeCode(key, shift, code)) return;
  // A status view takes the digits of the views the "91" list offered.
  const bool statusView = beginsWith91(code) && code.size() >= 3;
  if (statusView) s_.MenuValid.setCaption(statusViews_);
  const std::string& offered = statusView ? statusViews_ : offered_;

  const int digit = keypadDigit(key, shift);
  const char typed = digit >= 0 ? static_cast<char>('0' + digit) : '\0';
  const std::string next = digit >= 0 && offered.find(typed) != std::string::npos ? extendCode(code, typed) : code;
  // A key that neither extends, shortens nor leaves only repaints: a complete code does not run again.
  if (next == code) {
    DrawSuperElements();
    return;
  }
  setCode(next);
  const bool detail = next[0] == '4' && next.size() >= 6 && codeOpensWorkerDetail(next);
  validate(next, detail);

  const CodeRoute route = readCode(next, {.workerFound = found(WorkerLookup),
                                          .activityFound = found(ActivityLookup),
                                          .workerDetail = detail});
  const MenuCommand cmd{
      .command = route.row, .code = next, .back = route.reading.back, .item = {}, .args = route.reading.args};
  if (route.row->reads == Reads::Code) return run(cmd);
  runFromItem(cmd, route.reading.item);
}

// The help panel, the ways out and the step back, which the typed code does not decide: true when
// the key was one of them.
bool Menu::keyBeforeCode(uint16_t key, th::ShiftState shift, const std::string& code) {
  TTHMain& host = *THMain;
  if (s_.HelpPanel.visible()) {
    host.LogEventQuiet("[SUP] Hiding Help Panel");
    s_.HelpPanel.setVisible(false);
    return true;
  }
  if (isHelpKey(key) && beginsWith91(code) && code.size() >= 3) {
    showHelp();
    return true;
  }
  if ((isCancelKey(key) && code.empty()) || isLeaveKey(key)) {
    host.LogEventQuiet("[SUP] Supervisor Functions Cancelled");
    host.LogEventQuiet("[SUP] ----------------------------------------");
    host.LogEventQuiet("");
    s_.ResetTallyhorn();
    return true;
  }
  if (shift == th::ssAlt) {
    DrawSuperElements();
    return true;
  }
  if (isCancelKey(key)) {
    setCode(shortenCode(code));
    DrawSuperElements();
    return true;
  }
  return false;
}

// A code not complete is painted again; one of 12 digits or more that no command took is refused.
void Menu::repaint(const MenuCommand& cmd) {
  if (cmd.code.size() >= kMaxCode) {
    s_.PlayBadTone();
    setCode("");
  }
  DrawSuperElements();
}

void Menu::switchStatusView(const MenuCommand& cmd) {
  setCode(std::string("91") + cmd.args.view + "0");
  DrawSuperElements();
}

// The command runs from its own item, read afresh; a code whose item is gone, or whose item lacks
// the parameters the command reads, is refused.
void Menu::runFromItem(MenuCommand cmd, int64_t lookup) {
  const std::optional<MenuItem> item = findItem(lookup);
  if (!item) {
    refuse("Menu Item Not Found", cmd.code, cmd.back);
    return;
  }
  if (cmd.command->reads == Reads::ItemWithParameters && th::text::trim(item->text.parameter.value_or("")).empty()) {
    refuse("Menu Item Has No Parameters", cmd.code, cmd.back);
    return;
  }
  cmd.item = *item;
  run(cmd);
}

// Whether the code's worker-histories item opens the worker detail, read afresh as every item is.
bool Menu::codeOpensWorkerDetail(const std::string& code) { return opensWorkerDetail(code, readItems()); }

// The worker and activity the code has just completed are looked up for the painter and the routes.
void Menu::validate(const std::string& code, bool workerDetail) {
  TTHMain& host = *THMain;
  const CodeLookup lookup = lookupOf(code, workerDetail);
  if (lookup.kind == CodeLookup::Activity) {
    ActivityLookup.setLine(ActivityLookup_Activity, th::sql::digits(lookup.digits));
    host.RunQuery("ERR-LA", ActivityLookup, RunType::OpenFirst);
  } else if (lookup.kind == CodeLookup::Worker) {
    WorkerLookup.setLine(WorkerLookup_Worker, th::sql::digits(lookup.digits));
    host.RunQuery("ERR-LW", WorkerLookup, RunType::OpenFirst);
  }
}

void Menu::refuse(const std::string& why, const std::string& code, const std::string& keep) {
  THMain->LogEventQuiet("[SUP] " + why + ": [" + code + "]");
  s_.PlayBadTone();
  setCode(keep);
  DrawSuperElements();
}

void Menu::showHelp() {
  THMain->LogEventQuiet("[SUP] Showing Help Panel");
  th::Panel& help = s_.HelpPanel;
  help.setTop((s_.Panel1.height() - help.height()) / 2);
  help.setLeft((s_.Panel1.width() - help.width()) / 2);
  for (th::Label* view : s_.StatusViewCaptions) view->setVisible(true);
  s_.StatusHelpReturn.setVisible(true);
  s_.StatusHelpHelp.setVisible(true);
  help.setVisible(true);
  help.invalidate();
}

}  // namespace supervisor
