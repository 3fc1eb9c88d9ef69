#pragma once
// The link between animatable properties and the animation being declared:
// setters report their changes here, and an `animate` block in progress
// records them (target and property) in its log entry.
#include <cstdint>
#include <functional>

#include "platform/uikit/AnimationLog.hpp"

namespace platform::ui {
class View;
class Layer;
}

namespace platform::ui::detail {

/// Records that `property` of `view` changed inside the current animation
/// block, if there is one and animations are enabled.
void noteAnimatableChange(const View& view, const char* property);
void noteAnimatableChange(const Layer& layer, const char* property);

/// Cancels the running view animations that target `view`: their
/// completions run with false on a later main turn.
void cancelViewAnimations(const View& view);

/// Appends `record` to the log and runs `animations`, noting what they
/// change under it (no completion is scheduled); returns the record's id.
std::uint64_t runLogged(AnimationRecord record, const std::function<void()>& animations);

/// Marks that some window needs a layout pass; schedules one on the main
/// executor when none is pending.
void scheduleDisplayPass();

}  // namespace platform::ui::detail
