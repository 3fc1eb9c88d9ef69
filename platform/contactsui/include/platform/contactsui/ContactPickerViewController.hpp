#pragma once
// The system's contact picker (CNContactPickerViewController). It lists
// every contact of the address book (no contacts permission is needed, as
// on the device: the picker runs outside the app) as buttons
// "contactPicker.contact.<index>" titled with the full name, and a
// "contactPicker.cancel" button. Cancel dismisses the picker (animated) and
// then tells the delegate; choosing a contact tells the delegate, which
// dismisses the picker. Either happens once.
//
//   auto picker = std::make_shared<ContactPickerViewController>();
//   picker->delegate = self;
//   navigationController()->present(picker, true);
//
// Main thread only.
#include <memory>
#include <vector>

#include "platform/system/ContactStore.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::contactsui {

class ContactPickerViewController;

class ContactPickerDelegate {
public:
    virtual ~ContactPickerDelegate() = default;
    virtual void contactPickerDidCancel(ContactPickerViewController& picker) = 0;
    virtual void contactPickerDidSelectContact(ContactPickerViewController& picker,
                                               const platform::system::Contact& contact) = 0;
};

class ContactPickerViewController : public platform::ui::ViewController {
public:
    static constexpr const char* cancelIdentifier = "contactPicker.cancel";
    static constexpr const char* contactIdentifierPrefix = "contactPicker.contact.";

    std::weak_ptr<ContactPickerDelegate> delegate;

    /// The contacts offered, in the address book's order (read when the
    /// view loads).
    const std::vector<platform::system::Contact>& contacts() const { return contacts_; }

    void viewDidLoad() override;
    /// The user chooses the contact at `index` of `contacts()`.
    void select(std::size_t index);
    void cancel();

private:
    std::vector<platform::system::Contact> contacts_;
    bool finished_ = false;
};

}  // namespace platform::contactsui
