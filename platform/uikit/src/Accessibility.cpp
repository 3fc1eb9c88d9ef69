/*
 * Turns accessibility notifications and trait masks into readable text, and answers whether
 * VoiceOver runs from the device profile. Posting an announcement speaks nothing here: it becomes
 * an entry in the UI effect log, where the notification stands under its text name.
 */
#include "platform/uikit/Accessibility.hpp"

#include "platform/core/DeviceProfile.hpp"
#include "platform/uikit/UIEffectLog.hpp"

namespace platform::ui {

std::string Accessibility::name(AccessibilityNotification n) {
    switch (n) {
        case AccessibilityNotification::screenChanged: return "screenChanged";
        case AccessibilityNotification::layoutChanged: return "layoutChanged";
        case AccessibilityNotification::announcement: return "announcement";
        case AccessibilityNotification::pageScrolled: return "pageScrolled";
    }
    // Reached only when the value matches no enumerator, such as one cast from an integer.
    return "unknown";
}

void Accessibility::post(AccessibilityNotification notification, std::string_view argument) {
    UIEffectLog::record({"accessibility.post", {{"notification", name(notification)}, {"argument", std::string(argument)}}});
}

bool Accessibility::isVoiceOverRunning() { return deviceProfile().voiceOverRunning; }

// Walks the table from top to bottom, so the names follow table order however the mask was put
// together: selected combined with button gives "button, selected". An empty mask gives an empty
// string, and a bit without a table row is left out silently, so a new trait needs a row here.
std::string Accessibility::describe(AccessibilityTraits traits) {
    static const std::pair<AccessibilityTraits, const char*> names[] = {
        {AccessibilityTrait::button, "button"},
        {AccessibilityTrait::link, "link"},
        {AccessibilityTrait::image, "image"},
        {AccessibilityTrait::selected, "selected"},
        {AccessibilityTrait::playsSound, "playsSound"},
        {AccessibilityTrait::keyboardKey, "keyboardKey"},
        {AccessibilityTrait::staticText, "staticText"},
        {AccessibilityTrait::summaryElement, "summaryElement"},
        {AccessibilityTrait::notEnabled, "notEnabled"},
        {AccessibilityTrait::updatesFrequently, "updatesFrequently"},
        {AccessibilityTrait::searchField, "searchField"},
        {AccessibilityTrait::startsMediaSession, "startsMediaSession"},
        {AccessibilityTrait::adjustable, "adjustable"},
        {AccessibilityTrait::allowsDirectInteraction, "allowsDirectInteraction"},
        {AccessibilityTrait::causesPageTurn, "causesPageTurn"},
        {AccessibilityTrait::tabBar, "tabBar"},
        {AccessibilityTrait::header, "header"},
    };
    std::string out;
    for (auto [bit, n] : names) {
        if (!(traits & bit)) continue;
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

}  // namespace platform::ui
