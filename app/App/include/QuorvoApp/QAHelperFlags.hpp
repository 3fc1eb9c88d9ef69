#pragma once
// Quality-assurance flags offered on staff devices through the developer
// menu. The only flag makes the onboarding treat the user as one who accepted
// the legal documents before the legal library's first update; it takes
// effect at the next launch.
#include <string_view>
#include <vector>

#include "SecretMenu/SecretMenu.hpp"

namespace quorvo::app {

enum class QAHelperFlag { shouldForceLegalAcceptedBeforeZntStatus };

std::string_view rawValue(QAHelperFlag flag);
/// "secret_menu_" followed by the flag's raw value.
std::string userDefaultsKey(QAHelperFlag flag);

/// The flag's stored Bool (false when absent).
bool qaHelperFlagValue(QAHelperFlag flag);
void setQAHelperFlagValue(QAHelperFlag flag, bool value);

/// The staff-level items: one "QA helper flags" menu holding the toggle.
std::vector<secretmenu::Item> qaHelperFlagItems();

}  // namespace quorvo::app
