/*
 * Fills the picker with one button per contact plus Cancel, and reports a single outcome to the
 * delegate. Button taps lead to select() or cancel(), which share finished_: the first accepted
 * call sets it and later ones return at once. Button indexes refer to contacts_, filled on load,
 * so select() before that finds no contact and does nothing.
 */
#include "platform/contactsui/ContactPickerViewController.hpp"

#include <string>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/StackView.hpp"

namespace platform::contactsui {

using namespace platform::ui;

void ContactPickerViewController::viewDidLoad() {
    contacts_ = platform::system::ContactStore::allContacts();
    auto stack = std::make_shared<StackView>();
    stack->setAxis(LayoutAxis::vertical);
    stack->setFrame(view()->bounds());
    // The buttons' handlers keep only a weak reference, so they don't keep the picker alive; a tap
    // after it is gone does nothing.
    std::weak_ptr<Responder> weak = weak_from_this();
    auto addButton = [&](std::string title, std::string identifier, std::function<void(ContactPickerViewController&)> act) {
        auto button = std::make_shared<Button>(ButtonType::system);
        button->setTitle(std::move(title));
        button->setAccessibilityIdentifier(std::move(identifier));
        button->addTarget(
            [weak, act](Control&) {
                if (auto self = std::static_pointer_cast<ContactPickerViewController>(weak.lock())) act(*self);
            },
            ControlEvent::touchUpInside);
        stack->addArrangedSubview(button);
    };
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        const auto& c = contacts_[i];
        std::string name = c.givenName;
        // The space goes in only between two names: a contact with just a family name gets no
        // leading blank.
        if (!c.familyName.empty()) name += (name.empty() ? "" : " ") + c.familyName;
        addButton(name, contactIdentifierPrefix + std::to_string(i), [i](ContactPickerViewController& p) { p.select(i); });
    }
    addButton("Cancel", cancelIdentifier, [](ContactPickerViewController& p) { p.cancel(); });
    view()->addSubview(stack);
}

void ContactPickerViewController::select(std::size_t index) {
    if (finished_ || index >= contacts_.size()) return;
    finished_ = true;
    // The copy and `keep` hold the contact and the picker alive even if the delegate drops its
    // last reference during the call.
    const auto contact = contacts_[index];
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->contactPickerDidSelectContact(*this, contact);
}

void ContactPickerViewController::cancel() {
    if (finished_) return;
    finished_ = true;
    auto keep = shared_from_this();
    dismiss(true);
    if (auto d = delegate.lock()) d->contactPickerDidCancel(*this);
}

}  // namespace platform::contactsui
