#pragma once
// A screen-view tracker that keeps what it is told, in order.
#include <mutex>
#include <string>
#include <vector>

#include "QuorvoUI/ScreenViewTracking.hpp"

namespace quorvo::ui {

class RecordedScreenViews : public ScreenViewTracking {
public:
    struct ScreenView {
        std::string name;
        bool withTrackId = false;
        friend bool operator==(const ScreenView&, const ScreenView&) = default;
    };

    void trackScreenName(const std::string& name, bool withTrackId = false) override;
    std::vector<ScreenView> screenViews() const;
    /// The names only.
    std::vector<std::string> names() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<ScreenView> views_;
};

}  // namespace quorvo::ui
