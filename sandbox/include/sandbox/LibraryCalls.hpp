#pragma once
// The library account (+15555550102): a user with a long list of phone
// calls, for scrolling a large library. It holds `Options::libraryCalls`
// calls from the start (200 unless set); seedLibraryCalls() adds more while
// the sandbox runs.
namespace quorvo::sandbox {

class Sandbox;

/// The most calls the library account is given.
inline constexpr int maxLibraryCalls = 100'000;

/// Gives the library account `count` calls in all (at most
/// maxLibraryCalls), adding them older than those it holds: the N-th call
/// is "library-call-N" (three digits at least), one hour before the one
/// before it. Answers how many were added (0 when it holds as many).
int seedLibraryCalls(Sandbox& sandbox, int count);

}  // namespace quorvo::sandbox
