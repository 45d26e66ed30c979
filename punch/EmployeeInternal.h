#pragma once
// The punch screen's inside, for punch/ and its tests only (supervisor/, packing/ and the program use
// punch/Employee.h): the key queue, the badge being read and the bell zones, and the template lines
// its sections write, by query role and column, beside the lines the public face names.
#include "punch/Employee.h"

// The key queue: every key the form receives, in order of arrival. Handing a key on only advances
// KeyQueuePos; ResetTallyhorn empties the queue.
constexpr int KeyQueueSize = 500;
extern std::array<uint16_t, KeyQueueSize> KeyQueue;
extern std::array<th::ShiftState, KeyQueueSize> ShiftQueue;
extern int KeyQueuePos;  // the next key to hand on
extern int KeyQueueLen;  // keys queued; the next key goes to this position
// The badge being read and the mode to return to.
extern std::string BarcodeBuffer;
extern punch::Mode BarcodeSavedMode;

// How long a write that must not keep anyone waiting (the worker's own row before his thanks, a
// replay, a scan's statistics) waits for another program's write lock; the journal keeps the rest.
constexpr int kBriefBusyWaitMs = 200;

// Bell zones due at the next bell time: state = output channel x 4 + action, delay in ms.
extern int BellZoneCount;
extern std::array<int, 32> BellZoneState;
extern std::array<int, 32> BellZoneDelay;

namespace punch::lines {

inline constexpr int BellSchedule_Clock = 26;

inline constexpr int SupervisorRights_Account = 3;

inline constexpr int RecentPunches_Worker = 49;

inline constexpr int FingerprintCandidates_Order = 3;

inline constexpr int PunchesToday_Worker = 20;
inline constexpr int PunchesToday_LatestWorker = 29;
inline constexpr int PunchesToday_ScopeFilter = 32;
inline constexpr int PunchesToday_Scope = 33;

inline constexpr int WorkerStatus_Worker = 4;

inline constexpr int WorkerShift_Worker = 4;

inline constexpr int FingerprintSearchLog_Employee = 3;
inline constexpr int FingerprintSearchLog_Finger = 5;
inline constexpr int FingerprintSearchLog_Tested = 7;
inline constexpr int FingerprintSearchLog_Elapsed = 9;
inline constexpr int FingerprintSearchLog_Status = 11;
inline constexpr int FingerprintSearchLog_Modifier = 13;
inline constexpr int FingerprintSearchLog_Version = 15;

inline constexpr int WorkerDefaults_Worker = 3;

inline constexpr int UnenrolledWorker_Worker = 4;

inline constexpr int PunchInScope_Clock = 3;

inline constexpr int SupervisorAccess_Worker = 9;

// The value lines of the punch row and of the current row (SDQuery23): column k on line 2k - 1.
inline constexpr int PunchRow_Employee = 1;
inline constexpr int PunchRow_Starting = 3;
inline constexpr int PunchRow_StartDate = 5;
inline constexpr int PunchRow_Ending = 7;
inline constexpr int PunchRow_EndDate = 9;
inline constexpr int PunchRow_FiscalYear = 11;
inline constexpr int PunchRow_WeekNo = 13;
inline constexpr int PunchRow_DurationTime = 15;
inline constexpr int PunchRow_DurationSecs = 17;
inline constexpr int PunchRow_Units = 19;
inline constexpr int PunchRow_Skill = 21;
inline constexpr int PunchRow_Activity = 23;
inline constexpr int PunchRow_Premium = 25;
inline constexpr int PunchRow_ActivityRate = 27;
inline constexpr int PunchRow_PctIncrease = 29;
inline constexpr int PunchRow_Greenhouse = 31;
inline constexpr int PunchRow_Supervisor = 33;
inline constexpr int PunchRow_Variety = 35;
inline constexpr int PunchRow_Phase = 37;
inline constexpr int PunchRow_Section = 39;
inline constexpr int PunchRow_Bay = 41;
inline constexpr int PunchRow_Path = 43;
inline constexpr int PunchRow_Area = 45;
inline constexpr int PunchRow_Plants0 = 47;
inline constexpr int PunchRow_MinTime = 61;
inline constexpr int PunchRow_MaxTime = 63;
inline constexpr int PunchRow_MinUnits = 65;
inline constexpr int PunchRow_MaxUnits = 67;
inline constexpr int PunchRow_Shift = 69;
inline constexpr int PunchRow_Cost = 71;
inline constexpr int PunchRow_Team = 73;
inline constexpr int PunchRow_TimeType = 75;
inline constexpr int PunchRow_Sku = 77;
inline constexpr int PunchRow_Weight = 79;
inline constexpr int PunchRow_PathPortion = 81;
inline constexpr int PunchRow_Station = 83;
inline constexpr int PunchRow_Modified = 85;
inline constexpr int PunchRow_Modifier = 87;

}  // namespace punch::lines
