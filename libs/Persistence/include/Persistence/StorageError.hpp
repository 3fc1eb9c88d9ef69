#pragma once
// Errors raised by the storage forms themselves. Every other failure of a
// storage is the medium's or the coder's error, passed through unchanged.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace persistence {

struct StorageError {
    /// Raised by the encrypted form when the encrypt function yields no cipher text.
    class Encryption : public std::runtime_error {
    public:
        enum class Case { cannotEncryptData };

        static Encryption cannotEncryptData() { return Encryption(Case::cannotEncryptData); }

        Case value() const noexcept { return case_; }
        bool operator==(const Encryption& other) const noexcept { return case_ == other.case_; }

    private:
        explicit Encryption(Case c) : std::runtime_error("StorageError.Encryption.cannotEncryptData"), case_(c) {}
        Case case_;
    };

    StorageError() = delete;
};

}  // namespace persistence

template <>
struct std::hash<persistence::StorageError::Encryption> {
    std::size_t operator()(const persistence::StorageError::Encryption& e) const noexcept {
        return static_cast<std::size_t>(e.value());
    }
};
