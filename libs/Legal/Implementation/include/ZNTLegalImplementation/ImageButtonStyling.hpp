#pragma once
// Applies an image-button style to one button only when the button does not
// already show it. The styles draw their icons at each call and the views
// are updated at every change of their model (each switch, each tap), so an
// unchanged icon would otherwise be drawn again each time. A style is known
// by its identifier, as the library compares styles, together with its flag.
//
//   confirmStyling.apply(style.settingsConfirm(), *confirm, true);
#include <optional>
#include <string>
#include <utility>

#include "FrittelElements/ImageButton.hpp"
#include "ZNTLegal/TrackingConsentStyle.hpp"

namespace zntlegal {

class ImageButtonStyling {
public:
    void apply(const ImageButtonStyle& style, frittel::ImageButton& button, bool flag);

private:
    std::optional<std::pair<std::string, bool>> applied_;
};

}  // namespace zntlegal
