#pragma once
// `audit screens`: every screen the console shows from then on is audited
// once it comes to rest after a command, and what the audit finds is printed
// once per screen, as "audit: SCREEN: FINDING" (SCREEN the class of the
// screen in front), with "screen audited: CLASS" for every screen (view
// controller) then visible. The reach test reads these lines.
#include <ostream>
#include <set>
#include <string>

namespace platform::ui::test {
class Driver;
}

namespace quorvo::host {

class ScreenAuditLog {
public:
    /// Audits the visible screen when it is at rest and has changed since
    /// the last look; prints new findings and the screens audited to `out`.
    /// `besidePlaying`: the screen has come to rest but for the progress of
    /// a recording that plays (settle ended everything else), which never
    /// rests while it plays.
    void look(const platform::ui::test::Driver& ui, std::ostream& out, bool besidePlaying = false);

private:
    std::string lastScreen_;
    std::set<std::string> reported_;
    std::set<std::string> audited_;
};

/// The class of the screen in front: the key window's topmost presentation,
/// down through its containers to the child on show.
std::string frontScreenClass();

}  // namespace quorvo::host
