/*
 * Interns selector names in one mutex-guarded set, so equal names yield the same string address,
 * which is what selectors compare.
 */
#include "platform/objc/Selector.hpp"

#include <memory>
#include <mutex>
#include <set>

namespace platform::objc {
namespace {

struct Names {
    std::mutex mutex;
    std::set<std::string, std::less<>> names;  // node-based: addresses stay put
};

Names& names() {
    static Names n;
    return n;
}

}  // namespace

Selector Selector::registerName(std::string_view name) {
    auto& n = names();
    std::lock_guard lock(n.mutex);
    // The transparent comparator lets a known name be found without building a string.
    auto it = n.names.find(name);
    if (it == n.names.end()) it = n.names.emplace(name).first;
    return Selector(&*it);
}

}  // namespace platform::objc
