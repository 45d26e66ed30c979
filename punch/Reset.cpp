// The way back to idle from any state, and the clearing and hiding of the entry fields.
#include "platform/sys/Desktop.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"

void TEmployee::ResetTallyhorn() {
  TTHMain& host = *THMain;
  host.LogEventQuiet("[EMP] <<< " + modeCaption(mode()));
  setMode(mode::Reset);
  entry.scanned = false;
  host.LogEventQuiet("[EMP] >>> " + modeCaption(mode()));
  KeyboardFlush();

  LastActivity1A.setTag(0);
  KeyQueuePos = 0;
  KeyQueueLen = 0;
  FMayCorrectPaths = FMayBrowseAttendance = FMaySeeCosts = 0;

  if (host.FKioskMode) {
    // Slowest repeat, longest delay: a key held on the keypad must not type a worker number.
    th::sys::changeKeyboardRepeat(th::sys::KeyboardRepeat::fromSystemScale(0, 3));
    th::sys::desktop().movePointer(left() + Panel1.width(), top() + Panel1.height());
  }
  PaintBox1.setTag(0);
  // The supervisor's help panel lies over the punch screen; it must not stay over the idle screen.
  HelpPanel.setVisible(false);

  // Each form on its own: one that fails to show or hide does not keep the others up.
  auto guarded = [](th::Form* f, bool show) {
    if (!f) return;
    try {
      f->setVisible(show);
    } catch (const std::exception&) {
    }
  };
  guarded(this, true);
  for (const FrontForm& f : frontForms())
    if (f.hiddenAtReset) guarded(*f.slot, false);

  EmployeeScreen();
}

void TEmployee::ClearFields() {
  FTeamPunchTeam = -1;
  FPasswordLockShown = false;
  FFirstShowPending = false;
  ClearMemos();
  entry = {};
  // The status line and the next bell stay as they are; the transaction's bypass and names go.
  const punch::ScreenState shown = screenState;
  screenState = {};
  screenState.status = shown.status;
  screenState.statusText = shown.statusText;
  screenState.nextBell = shown.nextBell;
  for (th::Label* l :
       {&ActivityNumber, &ActivityDescription, &ActivityText, &LastActivity1, &LastActivity1A, &LastActivity2,
        &LastActivity2A, &Location, &LocationText, &LocationDescription, &Bin, &BinText, &BinDescription, &Checklist,
        &ChecklistName, &ChecklistQuestion, &ChecklistAnswers, &ChooseChecklist, &ChooseChecklistText,
        &ChooseChecklistDescription, &SKU, &SKUText, &SKUDescription, &Partial, &PartialDescription, &Quantity,
        &QuantityDescription, &PasswordPrompt, &PasswordStars, &Password, &ThankYouInfo, &EmployeeNumber, &MenuChoice,
        &MenuChosen, &MenuActivity, &MenuEmployee, &MenuPath, &MenuUser}) {
    l->setCaption("");
    l->setVisible(false);
  }
  if (Supervisor.fieldsCleared) Supervisor.fieldsCleared();
  for (int i = 1; i <= 54; ++i)
    for (th::Label* l : {&slotNumber(i), &slotText(i)}) {
      l->setCaption("");
      l->setVisible(false);
    }
}

void TEmployee::HideFields() {
  for (th::Label* l :
       {&ActivityNumber, &ActivityDescription, &ActivityText, &LastActivity1, &LastActivity1A, &LastActivity2,
        &LastActivity2A, &Location, &LocationText, &LocationDescription, &Bin, &BinText, &BinDescription, &Checklist,
        &ChecklistName, &ChecklistQuestion, &ChecklistAnswers, &ChooseChecklist, &ChooseChecklistText,
        &ChooseChecklistDescription, &SKU, &SKUText, &SKUDescription, &Partial, &PartialDescription, &Quantity,
        &QuantityDescription, &txtStatus, &EmployeeNumber, &PasswordPrompt, &PasswordStars}) {
    l->setVisible(false);
    l->invalidate();
  }
  for (int i = 1; i <= 54; ++i) {
    slotNumber(i).setVisible(false);
    slotText(i).setVisible(false);
  }
}

void TEmployee::ClearMemos() {
  for (int i = 1; i <= 16; ++i) {
    th::Label& l = memoLine(i);
    l.setCaption("");
    l.setVisible(false);
    l.setTag(0);
  }
}

void TEmployee::FormResize() {
  const punch::Mode m = mode();
  if (m == mode::Employee) DrawMainElements();
  else if (m == mode::Password) DrawPassElements();
  else if (m == mode::Activity) DrawActivityElements();
  else if (m == mode::Location) DrawLocationElements();
  else if (m == mode::Bin) DrawBinElements();
  else if (m == mode::Quantity) DrawQuantityElements();
  else if (m == mode::Partial) DrawPartialElements();
  else if (m == mode::Checklist) DrawChecklistElements();
  else if (m == mode::Supervisor) DrawSuperElements();
  if (THMain && THMain->FDebugMode) DEBUGPanel.setBounds(0, 0, 250, height());
}
