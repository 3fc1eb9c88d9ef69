#pragma once
// `audit screens`: every screen the console shows from then on is audited
// once it comes to rest after a command, and what the audit finds is printed
// once per screen, as "audit: SCREEN: FINDING" (SCREEN the class of the
// screen in front), or, for a finding the design list names,
// "audit design: SCREEN: FINDING (FILE:LINE)" with the entries that name
// it; "screen audited: CLASS" for every screen (view controller) then
// visible. When it starts it names the list's entries, one a line, as
// "audit design entry: FILE:LINE PREFIX". The reach test reads these lines, and
// reads the design list through them only.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui::test {
class Driver;
}

namespace quorvo::host {

class AuditDesign;

class ScreenAuditLog {
public:
    /// Prints the entries of `design` (which may be null: no design) to `out`.
    ScreenAuditLog(std::shared_ptr<const AuditDesign> design, std::ostream& out);
    /// Audits the visible screen when it is at rest and has changed since
    /// the last look; prints new findings and the screens audited to `out`.
    /// `besidePlaying`: the screen has come to rest but for the progress of
    /// a recording that plays (settle ended everything else), which never
    /// rests while it plays.
    void look(const platform::ui::test::Driver& ui, std::ostream& out, bool besidePlaying = false);

private:
    std::shared_ptr<const AuditDesign> design_;
    std::string lastScreen_;
    std::set<std::string> reported_;
    std::set<std::string> audited_;
};

/// The class of the screen in front: the key window's topmost presentation,
/// down through its containers to the child on show.
std::string frontScreenClass();

/// The reviewed design list (the files host/tests/audit-design*.txt):
/// findings whose colour or size the screens' design pins. A line is
/// "PREFIX | "the words that pin it"": a finding "SCREEN: FINDING" that
/// begins with PREFIX is the design (a PREFIX "*: ..." matches on every
/// screen); "#" lines and blank lines are notes. The prefix ends at the
/// line's first " | "" (a finding shows the quotes inside a view's text as
/// \", so only a text that ends in " | " could hold it, and a prefix can
/// stop before that); the words run to the line's last quote and may hold
/// "|" and quotes of their own. Spaces around the prefix and after the
/// closing quote are not part of the entry.
class AuditDesign {
public:
    struct Entry {
        std::string prefix;
        /// "FILE:LINE", FILE the list's file name.
        std::string where;
    };

    /// Reads the lists; a file that cannot be read or a line of another form
    /// is an error that names the file and the line.
    static std::expected<AuditDesign, std::string> read(const std::vector<std::filesystem::path>& files);
    /// One line's entry (`where` left empty); nullopt for a note, an error
    /// saying what is wrong for a line of another form.
    static std::expected<std::optional<Entry>, std::string> readLine(std::string_view line);
    /// The project's lists ("audit-design*.txt" in `folder`), sorted.
    static std::vector<std::filesystem::path> listsIn(const std::filesystem::path& folder);
    /// The folder of this checkout's lists (host/tests).
    static std::filesystem::path projectFolder();

    /// Whether `finding` (a finding's description) on `screen` is the design's own.
    bool covers(std::string_view screen, std::string_view finding) const { return !covering(screen, finding).empty(); }
    /// The entries that name `finding` on `screen`, in the lists' order.
    std::vector<const Entry*> covering(std::string_view screen, std::string_view finding) const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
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
