#pragma once
// The persisted state: one data value under "ZNTUserTracking" in the standard
// user defaults, AES-256 CBC/PKCS#7 encrypted with the persistence key's
// UTF-8 bytes (which must be 32 bytes; anything else stops the process at
// construction, since every write would fail) and the initialisation vector
// of the persistence settings, JSON-coded, with writes batched one at a time
// on the serial queue "usertracking.storage".
//
// Reads: nothing stored or undecryptable bytes read as nothing; bytes that
// decrypt but are no state fail the read with the decoder's error, so that
// getState can report them.
//
// getState / setState never throw: they report their failures through the
// library's logger and the monitoring client ("persistence", "read_state" or
// "write_state") and give the default state or keep the state in memory.
#include <string>

#include "Brasko/Logger.hpp"
#include "Persistence/Storage.hpp"
#include "Tinglet/Tinglet.hpp"
#include "UserTrackingImplementation/State.hpp"

namespace usertracking {

persistence::Storage<State> userTrackingStorage(const std::string& persistenceKey);

State getState(const persistence::Storage<State>& storage, const tinglet::Tinglet& tinglet);
void setState(const persistence::Storage<State>& storage, const State& state, const tinglet::Tinglet& tinglet);

/// The library's logger ("ZNTUserTracking", level error), made once; tests
/// may replace it until the test world resets.
brasko::Logger userTrackingLogger();
void setUserTrackingLogger(brasko::Logger logger);

}  // namespace usertracking
