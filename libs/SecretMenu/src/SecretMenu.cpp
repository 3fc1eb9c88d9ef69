/*
 * Builds menu rows and rewires them so that finished interactions trigger a refresh hook, and
 * provides the reporting and do-nothing clients. A row is a variant with one case per kind, and
 * code that depends on the kind visits it. Hooking returns changed copies and leaves the source
 * rows alone; nested rows are hooked later, when their provider's load completes, because they do
 * not exist before that.
 */
#include "SecretMenu/SecretMenu.hpp"

#include <type_traits>

#include "Tinglet/FailableOperations.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/swiftui/Views.hpp"

namespace secretmenu {

const Alert::Action& Alert::Action::cancel() {
    static const Action action{"Cancel", platform::ui::AlertActionStyle::cancel, [](platform::ui::AlertController&) {}};
    return action;
}

const Alert::Action& Alert::Action::ok() {
    static const Action action{"OK", platform::ui::AlertActionStyle::defaultStyle,
                               [](platform::ui::AlertController&) {}};
    return action;
}

Item::Content Item::Content::make(std::string title, std::optional<std::string> emoji,
                                  std::optional<std::string> subtitle) {
    // Each call draws a new id, so two contents made from the same title compare unequal. Copy a
    // content instead of making it again where a row must keep its identity.
    return Content{platform::UUID().uuidString(), [title = std::move(title)] { return title; },
                   [emoji = std::move(emoji)] { return emoji; }, [subtitle = std::move(subtitle)] { return subtitle; }};
}

std::string Item::Content::displayTitle() const {
    auto emoji = emojiProvider ? emojiProvider() : std::nullopt;
    // Only a missing emoji drops the space: "A" with title "Reset" gives "A Reset", no emoji gives
    // "Reset".
    if (!emoji) return title();
    return *emoji + " " + title();
}

// The row's copies, moves and destruction are built here once, not in every
// source that holds a row.
static_assert(std::is_nothrow_move_constructible_v<Item::Case> && std::is_nothrow_move_assignable_v<Item::Case>);

Item::Item(Case value) : case_(std::move(value)) {}
Item::Item(const Item& other) = default;
Item::Item(Item&& other) noexcept = default;
Item& Item::operator=(const Item& other) = default;
Item& Item::operator=(Item&& other) noexcept = default;
Item::~Item() = default;

Item Item::menu(Content content, ItemsProvider items) { return Item(Menu{std::move(content), std::move(items)}); }
Item Item::section(Content content, ItemsProvider items) { return Item(Section{std::move(content), std::move(items)}); }
Item Item::radioGroup(Content content, std::vector<Content> itemsContent, std::function<std::string()> selected,
                      std::function<AlertResult(std::string)> onSelect) {
    return Item(RadioGroup{std::move(content), std::move(itemsContent), std::move(selected), std::move(onSelect)});
}
Item Item::explored(Content content, ExploredValue value) {
    return Item(Explored{std::move(content), std::move(value)});
}
Item Item::action(Content content, bool isEnabled, std::function<AlertResult()> action) {
    return Item(Action{std::move(content), isEnabled, std::move(action)});
}
Item Item::toggle(Content content, bool isEnabled, std::function<bool()> isToggled,
                  std::function<AlertResult(bool)> onSelect) {
    return Item(Toggle{std::move(content), isEnabled, std::move(isToggled), std::move(onSelect)});
}
Item Item::text(Content content) { return Item(Text{std::move(content)}); }
Item Item::swiftUI(std::function<platform::swiftui::AnyView()> view) { return Item(SwiftUI{std::move(view)}); }

const Item::Content* Item::content() const {
    return std::visit(
        [](const auto& value) -> const Content* {
            // The test is for a member called `content`, so a new row kind is handled here without
            // a change. The pointer leads into this item's own storage and is valid only until the
            // item is assigned to or destroyed.
            if constexpr (requires { value.content; }) {
                return &value.content;
            } else {
                return nullptr;
            }
        },
        case_);
}

namespace {

// Both parameters are taken by value so that they live in the coroutine's frame: the provider then
// stays alive while the task it returned is awaited, even if the row that held it is gone.
platform::Task<Items> wrappedItems(ItemsProvider provider, std::function<void()> hook) {
    Items items = co_await provider();
    co_return addingRefreshHook(items, hook);
}

platform::Task<std::optional<Alert>> hooked(platform::Task<std::optional<Alert>> inner, std::function<void()> hook) {
    // The hook waits for the action to finish, so a refresh sees its results, and runs before the
    // alert is handed back. If the await throws, the hook is skipped. An empty hook would throw
    // when called, so callers must pass a real one.
    std::optional<Alert> alert = co_await std::move(inner);
    hook();
    co_return alert;
}

}  // namespace

// Works on a copy whose content keeps its id, so the hooked row still equals the original one. The
// stored closures capture `hook` by value because they outlive this call. Hooking a row twice
// makes both hooks run, the earlier one first.
Item Item::addingRefreshHook(std::function<void()> hook) const {
    return std::visit(
        [&](const auto& value) -> Item {
            using T = std::decay_t<decltype(value)>;
            T copy = value;
            if constexpr (std::is_same_v<T, Menu> || std::is_same_v<T, Section>) {
                // The rows of each load go back through `addingRefreshHook`, so a menu inside a
                // menu gets its own wrapped provider. The depth is handled one load at a time, and
                // a menu that contains itself does not recurse endlessly here.
                copy.items = [provider = value.items, hook] { return wrappedItems(provider, hook); };
            } else if constexpr (std::is_same_v<T, RadioGroup> || std::is_same_v<T, Toggle>) {
                // The generic parameter lets one closure serve both kinds: a choice passes the
                // string, a switch passes the bool.
                copy.onSelect = [onSelect = value.onSelect, hook](auto selection) {
                    return hooked(onSelect(std::move(selection)), hook);
                };
            } else if constexpr (std::is_same_v<T, Action>) {
                copy.action = [action = value.action, hook] { return hooked(action(), hook); };
            }
            // Explored, text and declarative rows arrive here as plain copies, having no handler
            // to wrap.
            return Item(std::move(copy));
        },
        case_);
}

Items addingRefreshHook(const Items& items, const std::function<void()>& hook) {
    Items wrapped;
    wrapped.reserve(items.size());
    for (const auto& item : items) wrapped.push_back(item.addingRefreshHook(hook));
    return wrapped;
}

// The closures passed to the registrations are dropped without being run. The view operation still
// has to return something after its report, hence the empty `AnyView`.
const SecretMenu& SecretMenu::testValue() {
    static const SecretMenu value(
        [](AccessLevel, std::function<Items()>) { tinglet::reportUnimplemented("SecretMenu.registerItem"); },
        [](std::function<std::vector<StandardItem>()>) {
            tinglet::reportUnimplemented("SecretMenu.registerStandardItems");
        },
        [] { tinglet::reportUnimplemented("SecretMenu.present"); },
        [] {
            tinglet::reportUnimplemented("SecretMenu.swiftUIView");
            return platform::swiftui::AnyView();
        });
    return value;
}

const SecretMenu& SecretMenu::noop() {
    // This must use the four-argument constructor: the default one copies `noop()`, and so would
    // re-enter this function while its static is still being initialised.
    static const SecretMenu value([](AccessLevel, std::function<Items()>) {},
                                  [](std::function<std::vector<StandardItem>()>) {}, [] {},
                                  [] { return platform::swiftui::AnyView(platform::swiftui::Text{""}); });
    return value;
}

}  // namespace secretmenu
