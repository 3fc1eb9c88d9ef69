#pragma once
// Tracking authorisation as the identifiers manager forwards it: the status
// and the request, served by a pair of functions given at start. Before
// start both stop the process ("Invoke start(_:) before using the manager.").
// No lock: start before handing the manager out.
//
// The platform pair (`Dependencies::platform()`) is chosen once, by system
// version: from iOS 14.0 the App Tracking Transparency prompt (a raw status
// it does not know reads as `denied`; the completion runs on whatever thread
// the platform answers on); before 14.0 always `authorized`, the completion
// called at once on the calling thread.
#include <functional>
#include <optional>

#include "Porterly/IDFAAuthorizationStatus.hpp"

namespace porterly {

class IDFATransparencyManager {
public:
    using Completion = std::function<void(IDFAAuthorizationStatus)>;

    struct Dependencies {
        std::function<IDFAAuthorizationStatus()> trackingAuthorizationStatus;
        /// Arranges for the completion to be called once with the outcome.
        std::function<void(Completion)> requestTrackingAuthorization;

        /// The pair for the running system.
        static Dependencies platform();
        /// App Tracking Transparency.
        static Dependencies trackingTransparency();
        /// Systems without the permission: always authorised.
        static Dependencies alwaysAuthorized();
    };

    IDFATransparencyManager() = default;
    virtual ~IDFATransparencyManager() = default;

    /// Stores the pair, replacing the one held.
    virtual void start(Dependencies dependencies);
    /// The stored pair; stops the process when there is none.
    virtual const Dependencies& dependencies() const;
    virtual IDFAAuthorizationStatus trackingAuthorizationStatus() const;
    virtual void requestTrackingAuthorization(Completion completion) const;

    std::optional<Dependencies> optionalDependencies;
};

}  // namespace porterly
