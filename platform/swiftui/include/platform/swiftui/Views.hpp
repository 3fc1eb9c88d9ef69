#pragma once
// The primitive views and modifiers of the declarative layer. Texts are
// found by the UI test driver by their text; give a view an identifier with
// `accessibilityIdentifier`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/swiftui/AnyView.hpp"
#include "platform/uikit/Color.hpp"

namespace platform::ui {
class TextField;
}  // namespace platform::ui

namespace platform::swiftui {

enum class Font { body, caption, headline };
enum class FontWeight { regular, light, bold };
enum class HorizontalAlignment { leading, center };

struct EmptyView {
    std::shared_ptr<ui::View> render(Context&) const { return nullptr; }
};

struct Text {
    std::string text;
    Font font = Font::body;
    FontWeight weight = FontWeight::regular;
    bool accentColor = false;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A button with a plain text label.
struct Button {
    std::string title;
    std::function<void()> action;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A button whose label is a view (a row of the list).
struct LabelButton {
    AnyView label;
    std::function<void()> action;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

struct Toggle {
    std::string label;
    Binding<bool> isOn;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

struct TextField {
    std::string placeholder;
    Binding<std::string> text;
    bool autocapitalization = true;
    bool autocorrection = true;
    /// The prompt's own colour (a prompt text given a foreground colour);
    /// none: the system's placeholder grey.
    std::optional<ui::Color> placeholderColor;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A symbol image; its accessibility label is the symbol's name.
struct Image {
    std::string systemName;
    bool accentColor = false;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// Takes the free width of a horizontal stack.
struct Spacer {
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

struct VStack {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::vector<AnyView> children;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

struct HStack {
    std::vector<AnyView> children;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A scrolling list: one row per child, identified by `ids` when given,
/// by position otherwise.
struct List {
    std::vector<AnyView> rows;
    std::vector<std::string> ids = {};
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A titled group of rows (a list section).
struct Section {
    AnyView header;
    std::vector<AnyView> rows;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A row that pushes `destination` on the enclosing navigation container
/// while `isActive` reads true; going back writes false. The destination
/// finds a PresentationMode in its environment.
struct NavigationLink {
    Binding<bool> isActive;
    AnyView label;
    std::function<AnyView()> destination;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// How a pushed page leaves: `dismiss` goes back one page (what the back
/// button does). Read with ctx.environmentObjectIfPresent<PresentationMode>().
struct PresentationMode {
    std::function<void()> dismiss;
};

/// A navigation container whose root page is `root`. `stack` says whether
/// it is the newer stack form or the older view form; both push and pop
/// the same way.
struct NavigationStack {
    AnyView root;
    bool stack = true;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A UIKit view made once per identity and updated on every render.
struct UIViewRepresentable {
    std::function<std::shared_ptr<ui::View>()> make;
    std::function<void(ui::View&)> update;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// A UIKit controller made once per identity, added as a child of the
/// page's controller, and updated on every render.
struct UIViewControllerRepresentable {
    std::function<std::shared_ptr<ui::ViewController>(Context&)> make;
    std::function<void(ui::ViewController&)> update;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

// --- Modifiers ------------------------------------------------------------------

/// Controls inside are disabled while `disabled` is true.
struct Disabled {
    AnyView content;
    bool disabled;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// `over` centred over `content` (in front), or behind it when `behind`.
struct Overlay {
    AnyView content;
    AnyView over;
    bool behind = false;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// Padding around the content and an optional fixed height (and width); an
/// optional background colour and rounded corners.
struct Frame {
    AnyView content;
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    std::optional<double> height;
    std::optional<bool> grayBackground;  // the system gray 5 background
    double cornerRadius = 0;
    std::optional<double> width = std::nullopt;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// The colour of the texts and symbol images inside.
struct ForegroundColor {
    AnyView content;
    ui::Color color;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

struct OnReceive {
    AnyView content;
    ObservableObjectPublisher* publisher;
    std::function<void()> action;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

template <class T>
struct EnvironmentObject {
    AnyView content;
    std::shared_ptr<T> object;
    std::shared_ptr<ui::View> render(Context& ctx) const {
        Context inner = ctx.withEnvironmentObject(object);
        return content.render(inner);
    }
};

/// The page's navigation-bar title, an optional trailing text button and
/// an optional leading one, which may take the back button's place.
struct NavigationBar {
    AnyView content;
    std::optional<std::string> title;
    std::optional<std::string> trailingTitle = std::nullopt;
    std::function<void()> trailingAction = {};
    std::optional<std::string> leadingTitle = std::nullopt;
    std::function<void()> leadingAction = {};
    bool hidesBackButton = false;
    /// The accessibility identifier of the trailing button, when it has one.
    std::optional<std::string> trailingIdentifier = std::nullopt;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

/// `onAppear`: runs `action` each time the content comes on screen (its
/// view moves into a window), after the move.
struct OnAppear {
    AnyView content;
    std::function<void()> action;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

struct AccessibilityIdentifier {
    AnyView content;
    std::string identifier;
    std::shared_ptr<ui::View> render(Context& ctx) const;
};

}  // namespace platform::swiftui
