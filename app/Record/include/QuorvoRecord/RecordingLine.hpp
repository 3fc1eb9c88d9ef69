#pragma once
// Where the record flow dials the recording line: the access-numbers
// manager's dial of the selected access number ("tel://" and the number,
// reporting "main_intiate_call"), installed at launch from the application's
// record action. Until that is set a dial does nothing, as a dial the system
// cannot open does.
// Main thread only.
#include <functional>
#include <string>

namespace quorvo::record {

/// The installed dial; answers whether a URL was opened.
std::function<bool()>& callAccessNumberAction();

/// Runs the installed dial; false when none is installed.
bool callAccessNumber();

/// The installed dial of any number (the DID of automatic recording);
/// answers whether a URL was opened.
std::function<bool(const std::string&)>& callNumberAction();

}  // namespace quorvo::record
