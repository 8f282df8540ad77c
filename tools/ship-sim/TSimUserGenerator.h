#pragma once

#include "TSimUser.h"

#include <vector>

// How the ExtUserIDs look: "P000001", ... as older SALTO sites number their users, or the 32
// upper-case hex digits that SALTO Space gives every user.
enum class TSimIdForm { Numbered, Space };

struct TSimGeneration {
    // Names in their own script (Polish, Czech, Turkish, Greek, Cyrillic). Without it those persons get
    // the Latin-1 spelling of the same name, so an ISO-8859-1 answer carries them without a "?".
    bool bAnyScript = false;
    TSimIdForm Ids = TSimIdForm::Numbered;
};

// Invents a plausible German staff with some colleagues from abroad (about one in ten from person 101
// on): the same count always gives the same users, and user i does not depend on the count, so with
// numbered IDs a small set is the start of a large one.
class TSimUserGenerator {
public:
    // Person i has the ExtUserID "P" + i zero-padded (text order is number order) or, for Space IDs,
    // 32 hex digits that follow from i alone. Sorted by ExtUserID.
    static std::vector<TSimUser> Generate(int ACount, const TSimGeneration &AHow = {});
};
