// How much slower than an idle machine a test run may be, for the time bounds of the tests. A
// bound that says "does not hang" or "ends promptly" is written as scaledMs(what an idle machine
// needs, with room) and grows with the factor; a bound that only means something below a fixed
// time of the code under test (a timeout it must not wait for) is capped below that time.
#pragma once

namespace testing {

// VARNEL_TEST_TIME_SCALE when set (a number of at least 1); otherwise 3 in a build with
// sanitizers, 1 in a plain one, times the machine's load per core when this program started, if
// that is above 1 (other builds and tests running beside it). At most 10.
double timeScale();

// `ms` times timeScale().
int scaledMs(int ms);

// scaledMs(ms), but never more than `cap`: for bounds that must stay below a time of the code
// under test to mean anything.
int scaledMs(int ms, int cap);

}  // namespace testing
