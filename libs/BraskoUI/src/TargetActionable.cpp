#include "Brasko/TargetActionable.hpp"

#include <any>
#include <map>
#include <unordered_map>

#include "platform/core/ResetHooks.hpp"

namespace brasko::detail {
namespace {

using platform::ui::Control;
using platform::ui::ControlEvents;
using platform::ui::Responder;

// The action table of one control: the trampoline installed per events set
// and the token of its target on the control.
struct ActionTable {
    std::weak_ptr<const Responder> owner;
    bool owned = false;
    struct Entry {
        std::size_t token = 0;
        std::shared_ptr<Trampoline> trampoline;
    };
    std::map<ControlEvents, Entry> entries;
};

// The tables, attached to their controls by address. A table whose control
// has ended is dropped the next time any table is looked up, so a new
// control at a reused address never sees it. UI code runs on the main
// thread only, so no lock is needed.
std::unordered_map<const Control*, ActionTable>& tables() {
    static std::unordered_map<const Control*, ActionTable> all;
    static const bool registered = [] {
        platform::registerResetHook("brasko.controlActionTables", [] { all.clear(); });
        return true;
    }();
    (void)registered;
    return all;
}

bool ended(const ActionTable& table) { return table.owned && table.owner.expired(); }

ActionTable* existingTable(const Control& control) {
    auto& all = tables();
    std::erase_if(all, [](const auto& item) { return ended(item.second); });
    auto it = all.find(&control);
    return it == all.end() ? nullptr : &it->second;
}

}  // namespace

void installControlAction(Control& control, ControlEvents events, std::shared_ptr<Trampoline> trampoline) {
    ActionTable* table = existingTable(control);
    if (table != nullptr) {
        auto old = table->entries.find(events);
        if (old != table->entries.end() && old->second.trampoline) control.removeTarget(old->second.token);
    } else {
        ActionTable fresh;
        fresh.owner = control.weak_from_this();
        fresh.owned = !fresh.owner.expired();
        table = &tables().emplace(&control, std::move(fresh)).first->second;
    }
    std::weak_ptr<Trampoline> weak = trampoline;
    const std::size_t token = control.addTarget(
        [weak](Control& sender) {
            if (auto t = weak.lock()) t->actionWithSender(std::any(static_cast<Responder*>(&sender)));
        },
        events);
    table->entries[events] = {token, std::move(trampoline)};
}

std::size_t controlActionCount(const Control& control) {
    const ActionTable* table = existingTable(control);
    return table == nullptr ? 0 : table->entries.size();
}

}  // namespace brasko::detail
