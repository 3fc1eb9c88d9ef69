#pragma once
// Where screens report their screen views: the analytics manager of the
// application registers itself here when it starts (`setShared`); until
// then, and in tests, the shared tracker is a RecordedScreenViews that only
// keeps the names. A reset of the world installs a fresh recorder.
#include <memory>
#include <string>

namespace quorvo::ui {

class ScreenViewTracking {
public:
    virtual ~ScreenViewTracking() = default;
    /// A screen view under `name`; `withTrackId` asks for the attribution
    /// track id to be attached where the tracker has one.
    virtual void trackScreenName(const std::string& name, bool withTrackId = false) = 0;

    /// The tracker screens report to.
    static std::shared_ptr<ScreenViewTracking> shared();
    /// Replaces it (null restores a fresh recorder).
    static void setShared(std::shared_ptr<ScreenViewTracking> tracker);
};

}  // namespace quorvo::ui
