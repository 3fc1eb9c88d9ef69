#pragma once
// The attribution SDK's retry patch. When the library is loaded, load()
// replaces the package handler's close-first-package operation: the response
// is marked will-retry and reported as finished, and the first package is
// sent again after a wait from the SDK's own back-off strategies (the
// install-session strategy for session packages), counted by the handler's
// retry counter. A call without a package resets the counter and sends
// again at once. The SDK's own handling of the operation never runs again.
namespace arbolt {

class ARBADJutil {
public:
    /// Installs the replacement; runs when the library is loaded, and only
    /// once per process however often it is called.
    static void load();

    ARBADJutil() = delete;
};

}  // namespace arbolt
