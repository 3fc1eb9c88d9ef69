#pragma once
#include "platform/uikit/FeedbackGenerator.hpp"

namespace platform::ui {

/// "haptic.selection" with the generator.
class SelectionFeedbackGenerator : public FeedbackGenerator {
public:
    SelectionFeedbackGenerator() = default;
    void selectionChanged();
};

}  // namespace platform::ui
