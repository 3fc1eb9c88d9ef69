#pragma once
// The backend endpoint chosen in the developer menu: the pre-production or
// staging endpoint, or a custom one, each an absolute URL.
//
// Coded as an object with one key naming the case, whose value holds the
// URL under "_0":  {"custom": {"_0": "https://example.test"}}.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/RawRepresentable.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor {

class BackendEndpointOverride {
public:
    enum class Case { preProduction, staging, custom };

    static BackendEndpointOverride preProduction(platform::URL url) { return {Case::preProduction, std::move(url)}; }
    static BackendEndpointOverride staging(platform::URL url) { return {Case::staging, std::move(url)}; }
    static BackendEndpointOverride custom(platform::URL url) { return {Case::custom, std::move(url)}; }

    Case kind() const noexcept { return kind_; }
    const platform::URL& url() const noexcept { return url_; }

    void encode(platform::Encoder& encoder) const;
    /// Exactly one known case key is required (otherwise a type mismatch
    /// "Invalid number of keys found, expected one."), then its "_0" URL.
    static BackendEndpointOverride decode(platform::Decoder& decoder);

    friend bool operator==(const BackendEndpointOverride&, const BackendEndpointOverride&) = default;

    /// "custom(https://...)": the case and its URL, as the value browser shows it.
    std::string debugDescription() const {
        const char* name = kind_ == Case::preProduction ? "preProduction" : kind_ == Case::staging ? "staging" : "custom";
        return std::string(name) + "(" + url_.absoluteString() + ")";
    }

private:
    BackendEndpointOverride(Case kind, platform::URL url) : kind_(kind), url_(std::move(url)) {}

    Case kind_;
    platform::URL url_;
};

}  // namespace vantor

template <>
struct platform::RawRepresentable<vantor::BackendEndpointOverride::Case> {
    static constexpr std::array<std::pair<vantor::BackendEndpointOverride::Case, std::string_view>, 3> cases{{
        {vantor::BackendEndpointOverride::Case::preProduction, "preProduction"},
        {vantor::BackendEndpointOverride::Case::staging, "staging"},
        {vantor::BackendEndpointOverride::Case::custom, "custom"},
    }};
};
