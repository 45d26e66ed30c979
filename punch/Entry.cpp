// The punch being made: each step's value taken once and the labels and lines that name it rendered
// from it.
#include "platform/db/Sql.h"
#include "platform/sys/Text.h"
#include "punch/Employee.h"
#include "punch/EmployeeInternal.h"

using namespace punch::lines;

void TEmployee::enterWorker(std::int64_t worker) {
  entry.worker = worker;
  showWorkerDigits(th::sql::integer(worker));
  // The worker's row and his activity list stand on the worker being served.
  const std::string line = "0" + th::sql::integer(worker);
  if (WorkerRow.lines().at(WorkerRow_Worker) != line) WorkerRow.setLine(WorkerRow_Worker, line);
  if (ActivityList.lines().at(ActivityList_Worker) != line) ActivityList.setLine(ActivityList_Worker, line);
}

void TEmployee::showWorkerDigits(const std::string& digits) {
  entry.workerDigits = digits;
  EmployeeNumber.setCaption(digits);
}

void TEmployee::enterActivity(std::int64_t activity, const std::string& shown) {
  entry.activity = activity;
  entry.activityDigits = shown;
  ActivityNumber.setCaption(shown);
}

void TEmployee::enterPath(const std::string& text) {
  // Configuration text may stand here: only digits make a path, anything else is kept to be named
  // when the punch falls back to path 900.
  const std::string t = th::text::trim(text);
  entry.forgetPath();
  if (th::sql::isDigits(t) && t.size() <= 12)
    entry.path = std::stoll(t);
  else
    entry.refusedPath = t;
  entry.pathDigits = text;
  Location.setCaption(text);
}

void TEmployee::enterPart(std::int64_t part) {
  entry.part = part;
  entry.partDigits = th::sql::integer(part);
  Partial.setCaption(entry.partDigits);
}

void TEmployee::enterQuantity(std::int64_t quantity) {
  entry.quantity = quantity;
  entry.quantityDigits = th::sql::integer(quantity);
  Quantity.setCaption(entry.quantityDigits);
}
