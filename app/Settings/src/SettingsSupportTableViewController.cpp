/*
 * Lists the support rows and opens what they lead to: a chat, the frequently asked questions, the
 * terms of service and the privacy policy. The rows are built as finished cells when the view
 * loads and kept in tableViewModel, from which the data source hands them back by index. Settings
 * choose between two targets for the chat and for the questions, while the legal documents come
 * from a factory in the shared connections. The Zendesk chat is styled and given the visitor's
 * details before it starts, and its views are recoloured afterwards.
 */
#include "QuorvoSettings/SettingsSupportTableViewController.hpp"

#include <cctype>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSettings/FAQTableViewController.hpp"
#include "QuorvoSettings/SettingsAdaBotViewController.hpp"
#include "QuorvoSettings/SettingsFlow.hpp"
#include "SettingsStyle.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/services/Zendesk.hpp"
#include "platform/system/Device.hpp"
#include "platform/system/ProcessEnvironment.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"
#include "platform/system/UtsName.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/SearchBar.hpp"

namespace quorvo::settings {

using namespace platform::ui;
using managers::AnalyticsEvent;
using managers::AnalyticsManager;
namespace zendesk = platform::services::zendesk;
using detail::weakly;

namespace {

std::string colorText(const Color& color) { return color.description(); }

// Joins the font's name and its size in whole points with a space. The cast drops any fraction, so
// 17.5 becomes 17.
std::string fontText(TextStyle style) {
    const auto font = Font::preferredFont(style);
    return font.fontName() + " " + std::to_string(int(font.pointSize()));
}

}  // namespace

StatusBarStyle SettingsSupportTableViewController::preferredStatusBarStyle() const {
    return detail::palette().altStatusBarStyle;
}

void SettingsSupportTableViewController::loadView() {
    // The table itself is the screen's root view, so this frame is only a starting size.
    tableView = std::make_shared<TableView>(Rect{0, 0, 375, 812}, TableViewStyle::plain);
    detail::sizeRowsByContent(*tableView);
    setView(tableView);
}

void SettingsSupportTableViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    AnalyticsManager::shared()->trackScreen(managers::AnalyticsScreen::supportScreen);
    view()->setBackgroundColor(detail::palette().backgroundColor);
    detail::applyNavigationBarColors(*this);
    setTitle(ui::localized("label.support"));
    // The cell type must be registered before the rows are built, because makeRow dequeues from
    // this table and would otherwise hand back blank cells. The data source is set after that, so
    // the table's first questions already find the rows.
    ui::DefaultTableViewCell::registerIn(*tableView);
    reloadTableViewModel();
    tableView->setDataSource(weakAs<SettingsSupportTableViewController>());
    detail::styleTable(*tableView);
    view()->setAccessibilityIdentifier("SettingsSupportTableViewController");
}

void SettingsSupportTableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The colours are applied again on each appearance because a screen pushed on top may have
    // changed the shared bar. It also covers a view that loaded before the screen had a navigation
    // controller, when the call in viewDidLoad had no effect.
    detail::applyNavigationBarColors(*this);
}

std::shared_ptr<TableViewCell> SettingsSupportTableViewController::cellForRow(TableView&, IndexPath indexPath) {
    // Only the row is looked at, as the screen treats the table as a single section. A row outside
    // the model gets a blank cell, never null.
    if (indexPath.row >= 0 && indexPath.row < long(tableViewModel.size())) return tableViewModel[indexPath.row];
    return std::make_shared<TableViewCell>();
}

// The order of the calls below is the order of the rows on screen. The cells are dequeued here and
// not while the table asks for them, and the model keeps them alive, so each row keeps its own
// cell.
void SettingsSupportTableViewController::reloadTableViewModel() {
    using Screen = SettingsSupportTableViewController;
    tableViewModel.clear();
    auto& table = *tableView;
    // The screen owns the cells and the cells own these callbacks, so a strong reference back to
    // the screen would form a cycle and neither would be freed.
    tableViewModel.push_back(detail::makeRow(table, "label.chat", false, weakly(*this, &Screen::openChat),
                                             "SettingsSupportChatCell"));
    tableViewModel.push_back(detail::makeRow(table, "label.frequently_asked_questions", false,
                                             weakly(*this, &Screen::openFAQ), "SettingsSupportFAQCell"));
    tableViewModel.push_back(detail::makeRow(table, "label.terms_of_service", false, weakly(*this, &Screen::openTerms),
                                             "SettingsSupportTermsCell"));
    tableViewModel.push_back(detail::makeRow(table, "label.privacy_policy", false,
                                             weakly(*this, &Screen::openPrivacyPolicy), "SettingsSupportPrivacyCell"));
}

void SettingsSupportTableViewController::openChat() {
    // The setting is read at the moment of the tap, so a change takes effect without rebuilding
    // the rows.
    if (managers::SettingsManager::shared()->useAdaBot()) {
        detail::push(*this, std::make_shared<SettingsAdaBotViewController>());
    } else {
        startSupportChat();
    }
}

void SettingsSupportTableViewController::openFAQ() {
    // The event is recorded before the choice is made and so counts both targets alike.
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::settingsFAQ);
    if (managers::SettingsManager::shared()->useZendeskHelpCenter()) {
        openHelpCenter();
    } else {
        detail::push(*this, std::make_shared<FAQTableViewController>());
    }
}

void SettingsSupportTableViewController::openTerms() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::settingsTerms);
    // When no factory is connected, the tap is still recorded but nothing opens. A factory that
    // returns null has the same effect, since push ignores it.
    if (const auto& make = settingsConnections().documentScreen) detail::push(*this, make(LegalDocument::termsOfService));
}

void SettingsSupportTableViewController::openPrivacyPolicy() {
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::settingsPrivacy);
    if (const auto& make = settingsConnections().documentScreen) detail::push(*this, make(LegalDocument::privacyPolicy));
}

std::string SettingsSupportTableViewController::deviceModelIdentifier() {
    // In the simulator uname describes the host computer, so the simulated model is taken from the
    // environment first.
    if (auto simulated = platform::system::environmentValue("SIMULATOR_MODEL_IDENTIFIER")) return *simulated;
    platform::system::UtsName record;
    if (platform::system::uname(record) != 0) return "unknown";
    std::string machine;
    // The machine field is a fixed-size buffer padded with zeros. The loop walks all of it and
    // leaves out control characters, which include the zeros, so a name followed by padding comes
    // out as the name alone.
    for (char c : record.machine) {
        // The conversion to unsigned char is required: iscntrl is undefined for negative values,
        // which a plain char can hold.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) return "unknown";  // not ASCII text
        if (!std::iscntrl(byte)) machine += c;
    }
    return machine;
}

// Builds the chat's tags as "key: value" texts. Entries whose value can't be found are left out
// completely, so the list varies in length, but the five from device_type to timezone are there on
// each call.
std::vector<std::string> SettingsSupportTableViewController::supportDetails() {
    std::vector<std::string> items;
    if (auto name = detail::infoText("App Name Long")) items.push_back("app_name: " + *name);
    if (auto version = detail::infoText("CFBundleShortVersionString")) items.push_back("app_version: " + *version);
    if (auto provider = platform::system::TelephonyNetworkInfo().subscriberCellularProvider()) {
        if (auto carrier = provider->carrierName()) items.push_back("carrier: " + *carrier);
    }
    const auto locale = platform::Locale::current();
    // The region is put in lower case, so "US" gives "device_country: us".
    if (auto region = locale.regionCode()) items.push_back("device_country: " + platform::lowercased(*region));
    items.push_back("device_type: " + deviceModelIdentifier());
    items.push_back("os_name: iOS");
    items.push_back("os_version: " + platform::system::Device::current().systemVersion());
    items.push_back("sim_country: " + ui::currentRegionCode());
    items.push_back("timezone: " + platform::TimeZone::current().identifier());
    return items;
}

void SettingsSupportTableViewController::styleSupportChat() {
    const auto& p = detail::palette();
    const auto body = fontText(TextStyle::body);
    // Each entry names a chat view, one of its settings and the value as text, including numbers
    // such as the corner radius. Colours come from the palette, so the chat matches the other
    // screens. Author names and the join and leave notices use the text colour at 80 and 60
    // percent opacity, which sets them behind the messages. A further setting needs only another
    // entry here.
    const std::vector<std::tuple<const char*, const char*, std::string>> settings = {
        {"loading", "loadingBackgroundColor", colorText(p.backgroundColor)},
        {"loading", "loadingLabelTextColor", colorText(p.textColor)},
        {"loading", "spinnerColor", colorText(p.textColor)},
        {"loading", "loadingLabelFont", body},
        {"loadingError", "errorBackgroundColor", colorText(p.backgroundColor)},
        {"loadingError", "titleColor", colorText(p.textColor)},
        {"loadingError", "messageColor", colorText(p.textColor)},
        {"loadingError", "buttonTitleColor", colorText(p.buttonTextColor)},
        {"loadingError", "buttonBackgroundColor", colorText(p.buttonBackgroundColor)},
        {"messageEntry", "areaBackgroundColor", colorText(p.backgroundColor)},
        {"messageEntry", "textEntryBackgroundColor", colorText(p.textboxBackgroundColor)},
        {"messageEntry", "textEntryFont", body},
        {"messageEntry", "textEntryColor", colorText(p.textboxTextColor)},
        {"offlineMessage", "formBackgroundColor", colorText(p.backgroundColor)},
        {"multiLineField", "textColor", colorText(p.textboxTextColor)},
        {"multiLineField", "frameBackgroundColor", colorText(p.textboxBackgroundColor)},
        {"multiLineField", "frameBorderColor", colorText(Color::clear())},
        {"multiLineField", "frameCornerRadius", "10"},
        {"multiLineField", "textFont", body},
        {"preChatForm", "formBackgroundColor", colorText(p.backgroundColor)},
        {"singleLineField", "frameBackgroundColor", colorText(p.textboxBackgroundColor)},
        {"singleLineField", "textColor", colorText(p.textboxTextColor)},
        {"singleLineField", "frameCornerRadius", "10"},
        {"singleLineField", "textFont", body},
        {"singleLineField", "frameBorderColor", colorText(Color::clear())},
        {"singleLineField", "frameErrorBorderColor", colorText(Color::yellow())},
        {"chat", "chatBackgroundColor", colorText(p.backgroundColor)},
        {"visitorMessage", "bubbleCornerRadius", "10"},
        {"visitorMessage", "textFont", body},
        {"visitorMessage", "textColor", colorText(p.textboxTextColor)},
        {"visitorMessage", "bubbleColor", colorText(p.textboxBackgroundColor)},
        {"visitorMessage", "bubbleBorderColor", colorText(p.textboxTextColor)},
        {"agentMessage", "bubbleCornerRadius", "10"},
        {"agentMessage", "textFont", body},
        {"agentMessage", "textColor", colorText(p.textboxTextColor)},
        {"agentMessage", "bubbleColor", colorText(p.textboxBackgroundColor)},
        {"agentMessage", "bubbleBorderColor", colorText(p.textboxTextColor)},
        {"agentMessage", "authorNameColor", colorText(p.textboxTextColor.withAlphaComponent(0.8))},
        {"joinLeave", "textColor", colorText(p.textboxTextColor.withAlphaComponent(0.6))},
        {"joinLeave", "textFont", fontText(TextStyle::caption1)},
    };
    for (const auto& [view, setting, value] : settings) zendesk::Chat::setAppearance(view, setting, value);
}

void SettingsSupportTableViewController::startSupportChat() {
    // Styling is repeated at each start, so the chat gets the palette in force now and not the one
    // from an earlier chat.
    styleSupportChat();
    auto tags = supportDetails();
    zendesk::Chat::updateVisitor([](zendesk::VisitorInfo& visitor) {
        const auto info = sdk::AccountManager::shared()->info;
        // Without account info the visitor is left untouched. Below, the address and the number
        // are set separately and only when present, so a missing one doesn't erase a value the
        // visitor already has.
        if (!info) return;
        if (info->email) visitor.email = info->email;
        if (info->phoneNumber) visitor.phoneNumber = info->phoneNumber;
    });
    auto* navigation = navigationController();
    // Styles and visitor details have been handed over by this point, but without a navigation
    // controller there is nowhere to show the chat.
    if (!navigation) return;
    // The callback borrows the local tags by reference, which relies on startChat running it
    // before this method returns.
    zendesk::Chat::startChat(*navigation, [&tags](zendesk::ChatConfiguration& configuration) {
        configuration.tags = tags;
        configuration.phoneField = zendesk::FormFieldStatus::requiredEditable;
        configuration.nameField = zendesk::FormFieldStatus::requiredEditable;
        configuration.emailField = zendesk::FormFieldStatus::requiredEditable;
        configuration.emailTranscriptAction = zendesk::EmailTranscriptAction::disabled;
    });
    // The chat is expected on top of the stack now. The test keeps back() from being called on an
    // empty list, which would be undefined.
    if (navigation->viewControllers().empty()) return;
    auto chat = navigation->viewControllers().back()->view();
    chat->setBackgroundColor(Color::black());
    // The black background reaches the chat's root view and two levels below it; views nested
    // deeper keep their own colour.
    for (const auto& child : chat->subviews()) {
        child->setBackgroundColor(Color::black());
        for (const auto& grandchild : child->subviews()) grandchild->setBackgroundColor(Color::black());
    }
}

void SettingsSupportTableViewController::openHelpCenter() {
    auto* navigation = navigationController();
    // The styling is done before the help centre is built. Without a navigation controller the bar
    // is passed as null, which skips only the line below it, and the push then does nothing.
    detail::styleHelpCenter(navigation ? &navigation->navigationBar() : nullptr);
    detail::push(*this, zendesk::HelpCenter::buildHelpCenterOverview({}));
}

}  // namespace quorvo::settings
