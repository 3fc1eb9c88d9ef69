/*
 * Builds the Tinglet page: the user ID, a form for sending a custom event, and two sections of
 * formatted text. The form keeps its text and its overlay flag in one state value. Sending raises
 * the flag, tracks the event and starts a task that resets the whole value about three seconds
 * later. While the flag is up the form is covered and disabled, which keeps a second tap from
 * sending again.
 */
#include "SecretMenuImplementation/CustomEventView.hpp"
#include "SecretMenuImplementation/StandardItemsProvider.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/BundleStrings.hpp"
#include "platform/swiftui/Views.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/Color.hpp"

namespace secretmenu {

namespace sw = platform::swiftui;

namespace {

/// A text of the main string table, as written when it has no translation.
std::string localized(const std::string& key) {
    // Without a main bundle the key itself is the text.
    auto bundle = platform::Bundle::main();
    return bundle ? platform::BundleStrings::localizedString(*bundle, key, key) : key;
}

// The client is taken by value because the coroutine can still be running after the call that
// started it has returned.
AlertResult presentUserID(tinglet::Tinglet client) {
    co_await platform::MainActor::hop();
    if (client.secretMenuHelpers.presentUserID) client.secretMenuHelpers.presentUserID();
    co_return std::nullopt;
}

ItemsProvider single(Item item) {
    return [item]() -> platform::Task<Items> { co_return Items{item}; };
}

// Takes the state by value, since the call that starts this task returns long before the
// three-second wait (3'000'000'000 ns) is over.
platform::Task<void> clearAfterSending(sw::State<CustomEventVM> model) {
    co_await platform::MainActor::hop();
    try {
        co_await platform::TaskBase::sleepNanoseconds(3'000'000'000ULL);
    } catch (...) {
        // a cancelled wait still clears the form
    }
    // The wait may resume on another thread, so the task hops again before it touches the view's
    // state. The hop stands after the try block because C++ forbids co_await inside a handler.
    co_await platform::MainActor::hop();
    model.set(CustomEventVM{});
}

/// The dark veil with a white spinner shown over the form while sending.
sw::AnyView sendingOverlay() {
    // The first closure builds the view and the second updates it; nothing here depends on state,
    // so the update is empty.
    return sw::UIViewRepresentable{[] {
                                       auto veil = std::make_shared<platform::ui::View>();
                                       veil->setAccessibilityIdentifier("customEvent.overlay");
                                       veil->setBackgroundColor(platform::ui::Color::black().withAlphaComponent(0.75));
                                       auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>();
                                       spinner->color = platform::ui::Color::white();
                                       spinner->startAnimating();
                                       veil->addSubview(spinner);
                                       return veil;
                                   },
                                   [](platform::ui::View&) {}};
}

}  // namespace

sw::AnyView CustomEventView::body(sw::Context& ctx) const {
    if (!platform::system::isOperatingSystemAtLeast(15)) return sw::Text{localized("This feature only supports iOS 15+")};
    auto model = ctx.state<CustomEventVM>("viewModel", CustomEventVM{});
    // A snapshot for this drawing only. The closures below read the model again, as it may have
    // changed by the time they run.
    const CustomEventVM vm = model.get();
    sw::Binding<std::string> text([model] { return model.get().customString; },
                                  [model](std::string value) {
                                      // The whole value is read and written back, so a change of
                                      // the text leaves the overlay flag as it is.
                                      CustomEventVM next = model.get();
                                      next.customString = std::move(value);
                                      model.set(std::move(next));
                                  });
    auto send = [client = tinglet, model] {
        CustomEventVM sending = model.get();
        sending.shouldDisplayOverlay = true;
        // The overlay goes up before the event is tracked, and the text sent comes from this same
        // copy.
        model.set(sending);
        tinglet::DebugEvent event(tinglet::DebugEvent::Severity::info, {"custom_event"}, std::nullopt, std::nullopt,
                                  {{"custom_string", brasko::JSONValue::string(sending.customString)}});
        client.track(event, tinglet::CallSite{__FILE__, "body", __LINE__});
        // The result is dropped, as the button's action does not wait for the three seconds.
        static_cast<void>(platform::startTask([model] { return clearAfterSending(model); }));
    };
    sw::AnyView field = sw::AccessibilityIdentifier{sw::TextField{localized("Custom string"), text, true, false},
                                                    "customEvent.field"};
    // Only an empty string blocks sending; a single space is enough to enable the button.
    sw::AnyView button = sw::Disabled{sw::Button{localized("Send event"), send}, vm.customString.empty()};
    // Disabled for as long as the overlay is up, so neither the field nor the button reacts until
    // the form is cleared.
    sw::AnyView sending = sw::Disabled{sw::Section{sw::Text{localized("Send custom event")}, {field, button}},
                                       vm.shouldDisplayOverlay};
    sw::AnyView explanation = sw::Section{
        sw::Text{localized("Explanation")},
        {sw::VStack{sw::HorizontalAlignment::center,
                    {sw::Text{localized(
                        "This secret menu item allows you to send a custom event to the Tinglet backend. Put a custom "
                        "string (for example, your handle) in the TextField above and tap \"Send event.\" The event "
                        "will have \"custom_event\" among its categories and the string you selected in the "
                        "\"custom_string\" info.")}}}}};
    sw::AnyView form = sw::List{{sending, explanation}};
    if (!vm.shouldDisplayOverlay) return form;
    return sw::Overlay{form, sendingOverlay()};
}

Item StandardItemsProvider::TingletItems::item() const {
    return Item::menu(Item::Content::make("Tinglet", "🕸️"), [client = tinglet]() -> platform::Task<Items> {
        co_await platform::hopTo(platform::globalExecutor());
        auto helpers = client.secretMenuHelpers;
        co_return Items{
            Item::action(Item::Content::make("Show User ID"), true, [client] { return presentUserID(client); }),
            Item::menu(Item::Content::make("Send custom event"),
                       single(Item::swiftUI([client] { return sw::AnyView(CustomEventView{client}); }))),
            Item::section(Item::Content::make("User Info"), single(Item::swiftUI([helpers] {
                              return sw::AnyView(sw::Text{helpers.userInfoFormatted ? helpers.userInfoFormatted() : ""});
                          }))),
            Item::section(Item::Content::make("Setup Response"), single(Item::swiftUI([helpers] {
                              // N/A stands both for a missing formatter and for one that returns
                              // nothing, while the user info above falls back to an empty text.
                              auto formatted = helpers.setupResponseFormatted ? helpers.setupResponseFormatted()
                                                                              : std::nullopt;
                              return sw::AnyView(sw::Text{formatted.value_or("N/A")});
                          })))};
    });
}

}  // namespace secretmenu
