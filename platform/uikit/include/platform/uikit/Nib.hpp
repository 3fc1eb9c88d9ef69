#pragma once
// Interface files as code: a nib is a name and a factory that makes its
// top-level views, wiring outlets into the owner when there is one.
// Instantiating calls awakeFromNib on every view made. Loading an
// unregistered nib goes to the fatal hook with the platform's message.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

class Responder;
class View;

class Nib {
public:
    using Factory = std::function<std::vector<std::shared_ptr<View>>(Responder* owner)>;

    static void registerNib(std::string name, Factory factory);
    static bool exists(std::string_view name);
    static void unregister(std::string_view name);

    /// The platform's `UINib(nibName:bundle:)`: traps for an unknown name.
    explicit Nib(std::string name);
    const std::string& name() const { return name_; }
    std::vector<std::shared_ptr<View>> instantiate(Responder* owner = nullptr) const;
    /// `Bundle.loadNibNamed`: the top-level views.
    static std::vector<std::shared_ptr<View>> load(std::string_view name, Responder* owner = nullptr);

private:
    std::string name_;
};

}  // namespace platform::ui
