/*
 * Gathers the identifiers an access level may see and turns them into a page of rows, each opening
 * an alert that copies or shares its value. `collect` reads the values once, while the row for the
 * page is built. The rows and alerts then work on copies, so a value that changes later appears
 * only when the menu is built again.
 */
#include <algorithm>
#include <map>
#include <set>

#include "SecretMenuImplementation/StandardItemsProvider.hpp"
#include "platform/uikit/Pasteboard.hpp"

namespace secretmenu {

namespace {

// These are compared with the identifier's own `name`, not with the key it is filed under.
const std::set<std::string>& regularNames() {
    static const std::set<std::string> names{"keychain_id", "IDFA", "identifier_for_vendor"};
    return names;
}

const std::map<std::string, std::string>& labels(AccessLevel level) {
    static const std::map<std::string, std::string> staff{{"adjust_id", "Adjust ID"},
                                                          {"firebase_app_id", "Firebase App ID"}};
    static const std::map<std::string, std::string> everybody{
        {"adjust_id", "Adjust ID"}, {"firebase_app_id", "Firebase App ID"}, {"keychain_id", "User ID"}};
    return level == AccessLevel::regular ? everybody : staff;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// Takes the alert by value so that it lives in the coroutine's frame until the result is read.
AlertResult alertNow(Alert alert) { co_return alert; }

}  // namespace

// A single {"IDFA", "A1"} gives the title "IDFA", the message "A1" and the copied text "IDFA: A1".
// An empty list gives an empty title and an empty message.
Alert identifierAlert(const std::vector<ID>& ids, const std::function<void(const std::string&)>& presentShareController) {
    std::vector<std::string> names, values, shared;
    for (const auto& id : ids) {
        names.push_back(id.name);
        values.push_back(id.id);
        shared.push_back(id.name + ": " + id.id);
    }
    const std::string text = joinedLines(shared);
    Alert alert{joinedLines(names), ids.size() <= 1 ? std::optional(joinedLines(values)) : std::nullopt, {}, {}};
    alert.actions.push_back({"Copy to clipboard", platform::ui::AlertActionStyle::defaultStyle,
                             [text](platform::ui::AlertController&) { platform::ui::Pasteboard::general().setString(text); }});
    alert.actions.push_back({"Share to app", platform::ui::AlertActionStyle::defaultStyle,
                             [text, presentShareController](platform::ui::AlertController&) {
                                 if (presentShareController) presentShareController(text);
                             }});
    alert.actions.push_back({"Cancel", platform::ui::AlertActionStyle::cancel, [](platform::ui::AlertController&) {}});
    return alert;
}

std::vector<ID> StandardItemsProvider::IDs::collect(AccessLevel level) const {
    std::vector<ID> collected;
    const auto& table = labels(level);
    const auto all = porterly._allIDs ? porterly.allIDs() : std::map<std::string, porterly::Id>{};
    for (const auto& [key, identifier] : all) {
        if (level == AccessLevel::regular && !regularNames().contains(identifier.name)) continue;
        // A name without an entry in the table falls back to the library's readable name. Staff
        // therefore see that name for "keychain_id", where others see "User ID".
        auto label = table.find(identifier.name);
        collected.push_back({label != table.end() ? label->second : identifier.humanReadableName, identifier.id});
    }
    // An extra identifier is left out when it has no fetcher or its fetcher returns nothing. Going
    // level by level puts the regular extras before the staff ones, whatever order they were
    // registered in.
    auto addExtras = [&](AccessLevel wanted) {
        for (const auto& extra : extraIDs) {
            if (extra.level != wanted || !extra.fetcher) continue;
            if (auto value = extra.fetcher()) collected.push_back({extra.name, *value});
        }
    };
    addExtras(AccessLevel::regular);
    if (level == AccessLevel::wrenlet) addExtras(AccessLevel::wrenlet);
    return collected;
}

Item StandardItemsProvider::IDs::item(AccessLevel level) const {
    const std::vector<ID> collected = collect(level);
    std::vector<ID> sorted = collected;
    // The comparison is bytewise, so "Zeta" comes before "alpha". Equal labels keep the order in
    // which they were collected.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ID& a, const ID& b) { return a.name < b.name; });
    Items rows;
    for (const auto& id : sorted) {
        rows.push_back(Item::action(Item::Content::make(id.name), true, [id, share = presentShareController] {
            return alertNow(identifierAlert({id}, share));
        }));
    }
    // Uses the list as collected, not the sorted copy, so the combined text keeps the library's
    // identifiers ahead of the extra ones.
    rows.push_back(Item::action(Item::Content::make("All IDs"), true, [collected, share = presentShareController] {
        return alertNow(identifierAlert(collected, share));
    }));
    return Item::menu(Item::Content::make("IDs", "🆔"), [rows]() -> platform::Task<Items> { co_return rows; });
}

}  // namespace secretmenu
