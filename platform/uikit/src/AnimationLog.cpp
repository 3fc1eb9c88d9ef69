/*
 * Keeps one process-wide list of animation records behind a mutex. Appending a record gives it the
 * id by which later calls add its changes or mark its end; an id that is not in the list is
 * ignored. Readers receive copies, so they hold nothing that a later append could move.
 */
#include "platform/uikit/AnimationLog.hpp"

#include <algorithm>
#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace platform::ui {
namespace {
struct Log {
    std::mutex mutex;
    std::vector<AnimationRecord> records;
    std::uint64_t next = 1;
};
Log& log() {
    static Log l;
    // The static makes the hook register once, on the first use of the log.
    static bool hooked = [] {
        registerResetHook("platform.ui.animationLog", [] { AnimationLog::clear(); });
        return true;
    }();
    (void)hooked;
    return l;
}
AnimationRecord* find(Log& l, std::uint64_t id) {
    // Records are appended in id order.
    auto it = std::lower_bound(l.records.begin(), l.records.end(), id,
                               [](const AnimationRecord& r, std::uint64_t v) { return r.id < v; });
    return it != l.records.end() && it->id == id ? &*it : nullptr;
}
}  // namespace

bool AnimationRecord::changed(const std::string& target, const std::string& property) const {
    return std::any_of(changes.begin(), changes.end(),
                       [&](const Change& c) { return c.target == target && c.property == property; });
}

std::vector<AnimationRecord> AnimationLog::records() {
    auto& l = log();
    std::lock_guard lock(l.mutex);
    return l.records;
}

void AnimationLog::clear() {
    auto& l = log();
    std::lock_guard lock(l.mutex);
    // `next` is left alone, so ids go on rising and one from before the clear cannot match a newer
    // record.
    l.records.clear();
}

std::optional<AnimationRecord> AnimationLog::last() {
    auto& l = log();
    std::lock_guard lock(l.mutex);
    if (l.records.empty()) return std::nullopt;
    return l.records.back();
}

std::uint64_t AnimationLog::append(AnimationRecord record) {
    auto& l = log();
    std::lock_guard lock(l.mutex);
    // Ids start at 1, so 0 names no record, and rising ids keep the list sorted for find().
    record.id = l.next++;
    l.records.push_back(std::move(record));
    return l.records.back().id;
}

void AnimationLog::addChange(std::uint64_t id, AnimationRecord::Change change) {
    auto& l = log();
    std::lock_guard lock(l.mutex);
    if (auto* r = find(l, id)) {
        if (std::find(r->changes.begin(), r->changes.end(), change) == r->changes.end())
            r->changes.push_back(std::move(change));
    }
}

void AnimationLog::markFinished(std::uint64_t id, bool finished) {
    auto& l = log();
    std::lock_guard lock(l.mutex);
    if (auto* r = find(l, id)) r->finished = finished;
}

}  // namespace platform::ui
