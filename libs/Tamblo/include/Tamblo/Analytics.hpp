#pragma once
// The analytics value the setup library hands the application: a forwarder
// to the analytics library that takes TrackingValue parameters, the
// monitoring client itself, and three ready-made milestone reports.
//
//   auto analytics = tamblo::Analytics::live(tamblo::NimblWrapper::live(manager), tinglet);
//   analytics.nimblWrapper.trackUserAction("paywall_shown", {{"source", "settings"}});
//   analytics.utilities.trackLoginStatusAvailable(true, {});
//
// Threading: every operation may be called from any thread and returns at
// once. A wrapper call starts its own task on the shared pool, which converts
// the parameters there and calls the manager; two calls carry no ordering
// guarantee between them. The utilities' debug events are handed to the
// monitoring client on the calling thread, after the analytics call.
//
// Before start the application gets `Analytics::noop()`, whose calls are
// dropped (not replayed later).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Nimbl/NimblManager.hpp"
#include "Tamblo/TrackingValue.hpp"
#include "Tinglet/Tinglet.hpp"

namespace tamblo {

struct NimblWrapper {
    std::function<void(const std::string& name, const TrackingParameters& parameters)> trackUserAction;
    std::function<void(const std::map<std::string, std::int64_t>& segments)> trackExperimentSegmentsReceived;
    std::function<void(const std::string& name, const TrackingParameters& parameters)> trackCustomEvent;
    std::function<void(const TrackingParameters& properties)> updateUserInfo;

    /// Every closure starts one task on the shared pool that converts the
    /// values there and calls the manager (which it keeps alive).
    static NimblWrapper live(std::shared_ptr<nimbl::NimblManager> nimbl);
    static NimblWrapper noop();
};

struct Utilities {
    std::function<void(const TrackingParameters& parameters)> trackAppStarted;
    std::function<void(const TrackingParameters& parameters)> trackLoginInitiated;
    std::function<void(bool isLoggedIn, const TrackingParameters& parameters)> trackLoginStatusAvailable;

    /// "app_started" and "login_initiated" go to the wrapper and, as info
    /// events with the parameters, to the client; "login_status_available"
    /// carries "is_logged_in" under the caller's own parameters (the
    /// caller's entry of that name wins) and sends no debug event.
    static Utilities live(NimblWrapper nimblWrapper, tinglet::Tinglet tinglet);
    static Utilities noop();
};

struct Analytics {
    NimblWrapper nimblWrapper;
    tinglet::Tinglet tinglet;
    Utilities utilities;

    static Analytics live(NimblWrapper nimblWrapper, tinglet::Tinglet tinglet);
    /// The no-op wrapper, the no-op client and the no-op utilities.
    static Analytics noop();
};

}  // namespace tamblo
