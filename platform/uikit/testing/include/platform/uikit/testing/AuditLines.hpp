#pragma once
// The audit's findings of some kinds, one a line: "" on a screen clean of
// them, else each finding's description, which names the view and its
// frame (a test's failure message reads as the audit's own report).
//
//   EXPECT_EQ(auditLines(ui, {AuditIssue::clipped, AuditIssue::overlap}), "") << ui.screen();
#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/uikit/UIDriver.hpp"

namespace platform::ui::test {

inline std::string auditLines(const Driver& ui, std::initializer_list<AuditIssue> issues) {
    std::string lines;
    for (const auto& finding : ui.audit()) {
        if (std::find(issues.begin(), issues.end(), finding.issue) != issues.end()) lines += finding.description() + "\n";
    }
    return lines;
}

}  // namespace platform::ui::test
