// The game's access rules, and its records held to their shapes.
#include "cloud/rules.h"

#include "cloud/failure.h"
#include "wire/names.h"
#include "wire/records.h"

namespace cloud {
namespace {

// Decides whether a user may touch a node and whether a record may stand there. The checks keep no
// state and return nothing: coming back means yes, and a refusal is a thrown Failure, 403 for
// access and 400 for a bad shape or name. Access depends on the path and method alone, never on
// the record's content.
[[noreturn]] void deny() {
    throw Failure(403, "permission denied");
}

bool ownRecord(KeySpan path, const std::string& uid) {
    return path.size() >= 2 && path[1] == uid;
}

}  // namespace

void checkAccess(Method method, KeySpan path, const std::string& uid) {
    if (path.empty()) deny();
    if (path[0] == wire::kScoresNode) {
        if (method == Method::Get) return;
        if (!ownRecord(path, uid)) deny();
        // Two keys name the whole record, open to every write method; at three, a PATCH or DELETE
        // of the username is denied.
        if (path.size() == 2) return;
        if (path.size() == 3 && path[2] == wire::field::kUsername && method == Method::Put) return;
        deny();
    }
    if (path[0] == wire::kItemsNode && ownRecord(path, uid)) return;
    deny();
}

void checkRecord(const std::string& top, const std::string& uid, const json& record) {
    if (record.is_null()) return;
    if (top == wire::kScoresNode) {
        if (!wire::hasShape(record, wire::kScoreFields, uid))
            throw Failure(400,
                          "not a score record: userID (this user's id), username (at most 64 "
                          "characters), highscore (0 to 2147483647), postData (boolean)");
        // Relies on the shape check above: at and get_ref throw when the field is absent or not a
        // string.
        checkName(wire::field::kUsername,
                  record.at(wire::field::kUsername).get_ref<const std::string&>());
    }
    if (top == wire::kItemsNode && !wire::hasShape(record, wire::kItemsFields, uid)) {
        throw Failure(400,
                      "not an inventory record: userID (this user's id), coins, "
                      "yumblerFruits, cruncherFruits, luckyAmulets (0 to 2147483647)");
    }
}

void checkName(const char* field, const std::string& name) {
    if (const std::optional<std::string> fault = wire::nameFault(name))
        throw Failure(400, std::string(field) + " " + *fault);
}

}  // namespace cloud
