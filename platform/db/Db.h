#pragma once
// The database layer in one include.
#include "platform/db/Database.h"
#include "platform/db/Embedded.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Types.h"
