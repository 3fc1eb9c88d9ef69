#pragma once
// `audit screens`: every screen the console shows from then on is audited
// once it comes to rest after a command, and what the audit finds is printed
// once per screen, as "audit: SCREEN: FINDING" (SCREEN the class of the
// screen in front), with "screen audited: CLASS" for every screen (view
// controller) then visible. The reach test reads these lines.
#include <expected>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

/// The reviewed design list (the files host/tests/audit-design*.txt, which
/// the reach test reads): findings whose colour or size the screens' design
/// pins. A line is "PREFIX | "the words that pin it"": a finding
/// "SCREEN: FINDING" that begins with PREFIX is the design (a PREFIX
/// "*: ..." matches on every screen); "#" lines and blank lines are notes.
class AuditDesign {
public:
    /// Reads the lists; a file that cannot be read or a line of another form
    /// is an error that names the file and the line.
    static std::expected<AuditDesign, std::string> read(const std::vector<std::filesystem::path>& files);
    /// The project's lists ("audit-design*.txt" in `folder`), sorted.
    static std::vector<std::filesystem::path> listsIn(const std::filesystem::path& folder);
    /// The folder of this checkout's lists (host/tests).
    static std::filesystem::path projectFolder();

    /// Whether `finding` (a finding's description) on `screen` is the design's own.
    bool covers(std::string_view screen, std::string_view finding) const;
    std::size_t size() const { return prefixes_.size(); }

private:
    std::vector<std::string> prefixes_;
};

/// One look of `audit` at the screen in front: the findings that are not
/// the design's own (as descriptions) and how many were set aside as design.
struct DesignAudit {
    std::string screen;
    std::vector<std::string> faults;
    std::size_t setAside = 0;
    /// "audit: N design finding(s) set aside" (empty with none).
    std::string setAsideLine;
    /// "audit: N finding(s) on SCREEN:" and the faults, one a line.
    std::string failure;
};
DesignAudit auditAgainstDesign(const platform::ui::test::Driver& ui, const AuditDesign* design);

}  // namespace quorvo::host
