/*
 * Binds each role of ScreenQueries to the query component with that design name on the given form,
 * once at construction. The struct then holds plain references, valid only while the form lives.
 */
#include "punch/paint/ScreenQueries.h"

#include "platform/db/Query.h"

namespace punch {
namespace {
th::db::Query& query(th::Form& screen, const char* name) { return screen.component<th::db::Query>(name); }
}  // namespace

ScreenQueries::ScreenQueries(th::Form& screen)
    : WorkerRow(query(screen, "SDQuery1")),
      ActivityList(query(screen, "SDQuery2")),
      WorkerName(query(screen, "SDQuery25")),
      ActivityName(query(screen, "SDQuery26")),
      LocationRules(query(screen, "SDQuery36")),
      LocationPaths(query(screen, "SDQuery37")),
      SkuItems(query(screen, "SDQuery39")),
      ChecklistBins(query(screen, "SDQuery42")),
      ChecklistQuestionCount(query(screen, "SDQuery43")),
      ChecklistRows(query(screen, "SDQuery44")),
      WorkerChecklists(query(screen, "SDQuery47")),
      IdleSummary(query(screen, "SDQuery48")) {}

}  // namespace punch
