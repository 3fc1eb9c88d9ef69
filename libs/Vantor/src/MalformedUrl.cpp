/*
 * Describes why a URL was refused, with the full address in the text and the case number as the
 * error code.
 */
#include "Vantor/MalformedUrl.hpp"

namespace vantor::VantorImplementation {

MalformedUrl::MalformedUrl(Case kind, platform::URL url)
    : platform::Error("Vantor.VantorImplementation.MalformedUrl", static_cast<long>(kind)),
      kind_(kind),
      url_(std::move(url)) {
    // Runs last because description() needs kind_ and url_ to be set.
    refreshWhat();
}

std::string MalformedUrl::description() const {
    switch (kind_) {
        case Case::notHTTPS: return url_.absoluteString() + " is not a valid https URL";
        case Case::failedToExtractComponents:
            return "It was not possible to extract the URL components from: " + url_.absoluteString();
    }
    return {};
}

}  // namespace vantor::VantorImplementation
