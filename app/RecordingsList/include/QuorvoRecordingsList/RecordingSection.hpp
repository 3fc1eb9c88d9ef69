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
// nothing whatever the number of calls.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/Call.hpp"

namespace quorvo::recordings {

class RecordingSection {
public:
    enum class Kind { recording, loading };

    using Calls = std::shared_ptr<const std::vector<sdk::Call>>;

    static RecordingSection recording(std::vector<sdk::Call> calls) { return {Kind::recording, share(std::move(calls))}; }
    /// The section over calls held already (no copy).
    static RecordingSection recordingSharing(Calls calls) { return {Kind::recording, std::move(calls)}; }
    static RecordingSection loading(std::vector<sdk::Call> calls) { return {Kind::loading, share(std::move(calls))}; }
    /// A section like `original` holding `items`; a loading section keeps
    /// its own placeholder and ignores them.
    RecordingSection(const RecordingSection& original, std::vector<sdk::Call> items)
        : kind_(original.kind_),
          calls_(original.kind_ == Kind::recording ? share(std::move(items)) : original.calls_) {}

    Kind kind() const noexcept { return kind_; }
    /// "recording" or "loading".
    std::string_view identity() const noexcept { return kind_ == Kind::recording ? "recording" : "loading"; }
    const std::vector<sdk::Call>& items() const noexcept { return *calls_; }
    static std::string_view itemIdentity(const sdk::Call& call) noexcept { return call.id; }

    friend bool operator==(const RecordingSection& a, const RecordingSection& b) {
        return a.kind_ == b.kind_ && (a.calls_ == b.calls_ || *a.calls_ == *b.calls_);
    }

private:
    RecordingSection(Kind kind, Calls calls) : kind_(kind), calls_(std::move(calls)) {}
    static Calls share(std::vector<sdk::Call> calls) {
        return std::make_shared<const std::vector<sdk::Call>>(std::move(calls));
    }

    Kind kind_;
    Calls calls_;
};

}  // namespace quorvo::recordings
