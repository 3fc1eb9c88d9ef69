#pragma once
// Storyboards as code: a storyboard is a name with an optional initial
// controller factory and factories by identifier, registered by the module
// that owns the screens. Loading an unregistered storyboard, or asking for
// an identifier it does not have, goes to the fatal hook with the platform's
// message; a storyboard without an initial controller gives null.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

class ViewController;

class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    /// Registers (or replaces) a storyboard. `initial` may be empty.
    static void registerStoryboard(std::string name, Factory initial,
                                   std::vector<std::pair<std::string, Factory>> byIdentifier = {});
    /// Adds or replaces one identifier of a registered (or new) storyboard.
    static void registerController(const std::string& storyboard, std::string identifier, Factory factory);
    static bool exists(std::string_view name);
    /// Sets (or replaces) the initial controller of a registered (or new)
    /// storyboard; its identifiers stay.
    static void setInitialController(const std::string& storyboard, Factory initial);
    /// Whether a registered storyboard has a controller under `identifier`.
    static bool hasController(std::string_view storyboard, std::string_view identifier);
    static void unregister(std::string_view name);

    /// The platform's `UIStoryboard(name:bundle:)`: traps for an unknown name.
    explicit Storyboard(std::string name);
    const std::string& name() const { return name_; }

    std::shared_ptr<ViewController> instantiateInitialViewController() const;
    std::shared_ptr<ViewController> instantiateViewController(std::string_view identifier) const;
    template <class T>
    std::shared_ptr<T> instantiateViewController(std::string_view identifier) const {
        return std::dynamic_pointer_cast<T>(instantiateViewController(identifier));
    }

private:
    std::string name_;
};

}  // namespace platform::ui
