// The built-in English texts; the clock's language replaces them at start-up.
#include "host/Host.h"

// Keeps the built-in texts in a function-local static array of 76 entries, which is built on the
// first call and returned by reference after that. A text's slot number is its index, as the
// trailing comments give it. Slot 0 and the unused slots 57, 58, 64 to 69 and 75 hold empty text.
// setDefaultTexts copies the table into FTxt entry by entry.
const std::array<const char*, 76>& TTHMain::defaultTexts() {
  // C++ initialises this static exactly once, even when the first calls come from several threads
  // at the same time.
  static const std::array<const char*, 76> texts{
      "",
      "System Normal",  // 1
      "<System Normal>",  // 2
      "Enter Password",  // 3
      "Tallyhorn",  // 4
      "Quick Restart",  // 5
      "System Restarting",  // 6
      "Fingerprint Scanner Active",  // 7
      "Fingerprint Scanner Driver Not Found",  // 8
      "View Prior Attendance Screen",  // 9
      "View Next Attendance Screen",  // 10
      "Fingerprint Quality: Good",  // 11
      "Fingerprint Quality: None",  // 12
      "Fingerprint Quality: Too Light",  // 13
      "Fingerprint Quality: Too Dark",  // 14
      "Fingerprint Quality: Too Noisy",  // 15
      "Fingerprint Quality: Low Contrast",  // 16
      "Fingerprint Quality: Not Enough Features",  // 17
      "Fingerprint Quality: No Central Region",  // 18
      "Searching Fingerprints",  // 19
      "Match Not Found",  // 20
      "Fingerprint Scanner Error",  // 21
      "Tallyhorn Stopping",  // 22
      "Initiating Quick Restart at",  // 23
      "Initiating System Restart at",  // 24
      "Loading Attendance",  // 25
      "Worker Not Scanned",  // 26
      "Worker Not Active",  // 27
      "Worker Not Found",  // 28
      "System Sleeping",  // 29
      "<Quick Restart - Urgent Upgrade>",  // 30
      "CONNECTION UNSUCCESSFUL",  // 31
      "Retrying Connection in... 5",  // 32
      "Retrying Connection in... 4",  // 33
      "Retrying Connection in... 3",  // 34
      "Retrying Connection in... 2",  // 35
      "Retrying Connection in... 1",  // 36
      "Retrying Connection.  Attempt #",  // 37
      "Connection Re-established",  // 38
      "Last Activity / Location",  // 39
      "Started / Last / Time",  // 40
      "Please Make A Selection",  // 41
      "Supervisor Functions",  // 42
      "Activity",  // 43
      "Activity Not Found",  // 44
      "Location",  // 45
      "Extra Features Not Available",  // 46
      "Login to View Attendance",  // 47
      "Thank You",  // 48
      "P-Cart",  // 49
      "SKU",  // 50
      "E-Cart",  // 51
      "Forklift",  // 52
      "Checklist",  // 53
      "Checklist Not Found",  // 54
      "Pallet Jack",  // 55
      "Bin",  // 56
      "",  // 57
      "",  // 58
      "Tallyhorn Stopped",  // 59
      "GH",  // 60
      "PH",  // 61
      "Greenhouse",  // 62
      "Phase",  // 63
      "",  // 64
      "",  // 65
      "",  // 66
      "",  // 67
      "",  // 68
      "",  // 69
      "Recording Information",  // 70
      "Information Recorded",  // 71
      "Processing Team Punch",  // 72
      "Team Punch Processed",  // 73
      "Location Not Found",  // 74
      "",  // 75
  };
  return texts;
}

void TTHMain::setDefaultTexts() {
  // The copy runs over FTxt's size, so FTxt must hold at most 76 entries. std::array's operator[]
  // does not check its index.
  for (size_t k = 0; k < FTxt.size(); ++k) FTxt[k] = defaultTexts()[k];
}
