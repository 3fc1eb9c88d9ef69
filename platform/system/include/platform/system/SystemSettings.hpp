#pragma once
// Text settings of the system stand-ins, for the host (--device KEY=VALUE)
// and scripted runs. Keys and values:
//   system_version           "14.2", "16.1", ...
//   tracking_status          not_determined | restricted | denied | authorized | a raw code
//   tracking_answer          the answer of every tracking prompt (same values)
//   advertising_identifier   UUID text
//   identifier_for_vendor    UUID text, or "none"
//   attribution_token        the search-ads token text, or "none"
//   attribution_error        an AdServices error code, 0 for none
//   time_zone                the device's time zone: "Europe/Berlin", "UTC", ...
//   receipt                  the build's store receipt: sandbox (TestFlight), production or none
#include <string>
#include <string_view>

namespace platform::system {

/// Applies one setting; on a bad key or value returns false and says why in
/// `error` (nothing changes).
bool applySystemSetting(std::string_view key, std::string_view value, std::string& error);

}  // namespace platform::system
