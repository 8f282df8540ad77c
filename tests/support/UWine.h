#pragma once

// Whether this Windows program runs under Wine rather than Windows; false on every other system. For the
// cases that Wine cannot show, which then skip and say why.
bool RunningUnderWine();
