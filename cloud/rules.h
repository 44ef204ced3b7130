// The game's access rules and the shapes of its two records.
#pragma once

#include <string>

#include "cloud/tree.h"

namespace cloud {

enum class Method { Get, Put, Patch, Delete };

// Failure 403 unless user `uid` may do `method` at `path`:
// - any signed-in user reads "ff_highscore" (the whole node or below it);
// - only the owner writes "ff_highscore/{uid}" (a whole score record, or a PUT of its lone
//   "username" child) and reads or writes "items/{uid}" (the record or below it);
// - everything else is denied, the root included.
void checkAccess(Method method, KeySpan path, const std::string& uid);

// Failure 400 unless `record` (null: removed) is a record of the shape that
// "{top}/{uid}" holds: a score record under "ff_highscore", an inventory under "items". A
// score record's name is held to the names' rule (wire/names.h).
void checkRecord(const std::string& top, const std::string& uid, const json& record);

// Failure 400, naming the field, unless `name` may be a player's or user's name.
void checkName(const char* field, const std::string& name);

}  // namespace cloud
