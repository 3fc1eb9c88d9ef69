#pragma once
// A system permission's answer as the device keeps it between launches of
// the app: a small JSON file in the container's Library,
// Library/KIND/authorization.json holding {"authorization": NAME}. The
// container goes with a reinstall, and the answer with it, as on a phone.
// Light on purpose: public headers of the stand-ins hold a KeptStatus.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

/// A permission's answers and the names they are kept under.
template <class Status, std::size_t N>
using KeptNames = std::array<std::pair<Status, std::string_view>, N>;

/// The untyped half of KeptStatus: the file of one kind of answer in the
/// container last read, read and written by name. Logs under the kind.
class KeptAnswer {
public:
    enum class Found { same, unkept, unreadable, kept };

    explicit KeptAnswer(std::string_view kind) : kind_(kind) {}

    /// What the current container keeps when it is not the container last
    /// read (`same` when it is): nothing (no container, no file), a file that
    /// does not read as an answer (logged), or a name, put in `name`.
    Found reread(std::string& name);
    /// Keeps `name` in the container last read, replacing what was there; a
    /// failure is logged (the answer then holds for this launch only).
    void keep(std::string_view name) const;
    /// Forgets what the current container keeps (a reset: the device
    /// erased); the next reread reads anew.
    void forget();
    /// Logs a kept name that is none of the permission's own.
    void reportUnknown(std::string_view name) const;

private:
    std::string_view kind_;
    /// The file last read ("" for no container).
    std::string file_;
    bool read_ = false;
};

/// A permission's answer in the current container: read from what the
/// device kept when the container changes, kept again on every answer.
/// Nothing kept reads as `unkept`; a kept file that does not read as one of
/// `names` reads as `unreadable`, so that the user is asked again rather than
/// assumed to have agreed. Not locked: its owner's lock guards it. Copyable
/// (the names stay where they are).
template <class Status, std::size_t N>
class KeptStatus {
public:
    KeptStatus(std::string_view kind, const KeptNames<Status, N>& names, Status unkept, Status unreadable)
        : file_(kind), names_(&names), unkept_(unkept), unreadable_(unreadable), status_(unkept) {}

    /// The answer of the current container; setting it keeps nothing.
    Status& current() {
        std::string name;
        switch (file_.reread(name)) {
            case KeptAnswer::Found::same: break;
            case KeptAnswer::Found::unkept: status_ = unkept_; break;
            case KeptAnswer::Found::unreadable: status_ = unreadable_; break;
            case KeptAnswer::Found::kept: status_ = named(name); break;
        }
        return status_;
    }
    /// The user's answer, kept for the next launch.
    void keep(Status status) {
        current() = status;
        for (const auto& [known, name] : *names_) {
            if (known == status) file_.keep(name);
        }
    }
    /// Forgets the kept answer: back to `unkept`.
    void forget() {
        file_.forget();
        status_ = unkept_;
    }

private:
    Status named(std::string_view kept) const {
        for (const auto& [status, name] : *names_) {
            if (kept == name) return status;
        }
        file_.reportUnknown(kept);
        return unreadable_;
    }

    KeptAnswer file_;
    const KeptNames<Status, N>* names_;
    Status unkept_;
    Status unreadable_;
    Status status_;
};

}  // namespace platform
