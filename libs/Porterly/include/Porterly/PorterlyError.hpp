#pragma once
// The identifiers library's two recoverable failures. Everything else that
// goes wrong in the library is misuse and stops the process.
#include <cstddef>
#include <exception>
#include <functional>

namespace porterly {

class Error : public std::exception {
public:
    enum class Case {
        /// addIDFetcher: an identifier of that name is already available.
        idFetcherAlreadyAdded,
        /// The not-backed-up identifier file could not be read.
        failedToRetrieveId,
    };

    static Error idFetcherAlreadyAdded() { return Error(Case::idFetcherAlreadyAdded); }
    static Error failedToRetrieveId() { return Error(Case::failedToRetrieveId); }

    Case value() const noexcept { return case_; }
    /// "Porterly.Error.idFetcherAlreadyAdded" and the like.
    const char* what() const noexcept override;

    friend bool operator==(const Error& a, const Error& b) noexcept { return a.case_ == b.case_; }

private:
    explicit Error(Case c) : case_(c) {}
    Case case_;
};

}  // namespace porterly

template <>
struct std::hash<porterly::Error> {
    std::size_t operator()(const porterly::Error& e) const noexcept { return static_cast<std::size_t>(e.value()); }
};
