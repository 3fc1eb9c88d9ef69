#pragma once
// A section of the recordings list's table: the recordings shown as rows,
// or the loading section whose one placeholder call becomes the paging row
// while the next page loads. The identity of a section is its kind alone
// ("recording" or "loading", whatever the calls), so an array holds at most
// one section of each kind; a row's identity is its call's id and rows
// compare with `sdk::Call`'s equality: a call that moved is a move, a call
// whose label, lists or transcript changed is an update in place.
//
//   std::vector<RecordingSection> sections{RecordingSection::recording(calls)};
//   if (more) sections.push_back(RecordingSection::loading({sdk::Call::empty()}));
//
// A value whose calls are shared by its copies and never changed: the table's
// data source and the reactive layer copy sections freely, and a copy costs
// nothing whatever the number of calls. A section over a longer list that
// shares the calls of a shorter one (the store's next page) says so
// (`sharedItemCount`), and the table's update then looks at the new rows only.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/CallList.hpp"

namespace quorvo::recordings {

class RecordingSection {
public:
    enum class Kind { recording, loading };

    using Calls = sdk::CallList;

    static RecordingSection recording(std::vector<sdk::Call> calls) { return {Kind::recording, Calls(std::move(calls))}; }
    /// The section over calls held already (no copy).
    static RecordingSection recordingSharing(Calls calls) { return {Kind::recording, std::move(calls)}; }
    static RecordingSection loading(std::vector<sdk::Call> calls) { return {Kind::loading, Calls(std::move(calls))}; }
    /// A section like `original` holding `items`; a loading section keeps
    /// its own placeholder and ignores them.
    RecordingSection(const RecordingSection& original, std::vector<sdk::Call> items)
        : kind_(original.kind_),
          calls_(original.kind_ == Kind::recording ? Calls(std::move(items)) : original.calls_) {}

    Kind kind() const noexcept { return kind_; }
    /// "recording" or "loading".
    std::string_view identity() const noexcept { return kind_ == Kind::recording ? "recording" : "loading"; }
    const Calls& items() const noexcept { return calls_; }
    static std::string_view itemIdentity(const sdk::Call& call) noexcept { return call.id; }
    /// How many leading rows `newer` holds as the very calls of `older`
    /// (shared, so the same without comparing them).
    static std::size_t sharedItemCount(const RecordingSection& older, const RecordingSection& newer) noexcept {
        return older.calls_.sharedPrefix(newer.calls_);
    }

    friend bool operator==(const RecordingSection& a, const RecordingSection& b) {
        return a.kind_ == b.kind_ && a.calls_ == b.calls_;
    }

private:
    RecordingSection(Kind kind, Calls calls) : kind_(kind), calls_(std::move(calls)) {}

    Kind kind_;
    Calls calls_;
};

}  // namespace quorvo::recordings
