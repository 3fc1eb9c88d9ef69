#pragma once
// The name of a screen for analytics screen views. Its raw value is the
// name that is reported; the screen named "empty" means "report nothing".
#include <string>
#include <utility>

namespace quorvo::ui {

struct AnalyticsScreen {
    std::string rawValue;

    AnalyticsScreen() : rawValue("empty") {}
    explicit AnalyticsScreen(std::string raw) : rawValue(std::move(raw)) {}

    /// The default of every screen: no screen view is reported.
    static AnalyticsScreen empty() { return AnalyticsScreen(); }
    bool isEmpty() const { return rawValue == "empty"; }

    friend bool operator==(const AnalyticsScreen&, const AnalyticsScreen&) = default;
};

}  // namespace quorvo::ui
