#pragma once
// What a screen tells analytics about itself: its screen name.
#include "QuorvoUI/AnalyticsScreen.hpp"

namespace quorvo::ui {

class AnalyticsInfo {
public:
    virtual ~AnalyticsInfo() = default;
    virtual AnalyticsScreen analyticsScreen() const = 0;
};

}  // namespace quorvo::ui
