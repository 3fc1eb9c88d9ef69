#pragma once
// Fire-and-forget effects of the UI layer, in order: haptic feedback,
// accessibility posts, links opened from text. Tests read and clear it; a
// reset empties it.
//
// Names and fields:
//   "haptic.impact"        style (light, medium, heavy, soft, rigid), intensity, generator
//   "haptic.selection"     generator
//   "haptic.notification"  type (success, warning, error), raw (0, 1, 2), generator
//   "haptic.prepare"       generator
//   "accessibility.post"   notification, argument
//   "textView.openLink"    url
#include <map>
#include <string>
#include <vector>

namespace platform::ui {

struct UIEffect {
    std::string name;
    std::map<std::string, std::string> fields;

    std::string field(const std::string& key) const {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
    friend bool operator==(const UIEffect&, const UIEffect&) = default;
};

class UIEffectLog {
public:
    static void record(UIEffect effect);
    static std::vector<UIEffect> records();
    /// Only the effects with this name.
    static std::vector<UIEffect> records(const std::string& name);
    static void clear();
};

}  // namespace platform::ui
