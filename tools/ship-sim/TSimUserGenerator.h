#pragma once

#include "TSimUser.h"

#include <vector>

// Invents a plausible German staff: the same count always gives the same users, and user i does
// not depend on the count, so a small set is the start of a large one.
class TSimUserGenerator {
public:
    // ExtUserIDs "P000001", "P000002", ... (zero-padded, so text order is number order), sorted.
    static std::vector<TSimUser> Generate(int ACount);
};
