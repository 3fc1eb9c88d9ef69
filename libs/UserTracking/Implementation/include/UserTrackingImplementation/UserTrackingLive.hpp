#pragma once
// The live tracking-authorisation client over the platform's tracking prompt.
// Building it does the library's work for the launch: before iOS 14.0 it is
// a client that always answers `authorized` and does nothing else; from
// 14.0 it reads the persisted state, records the current platform status
// (a change since the last launch is reported once), and from 14.3 starts
// the delivery of the search-ads token for the start of the app.
//
//   auto client = usertracking::live(persistenceKey, nimbl, tinglet);
//
// The request shows the prompt only while the status is not determined,
// reporting "tracking_popup_shown" first; the answer is recorded, and an
// authorisation delivers the token again. The persistence key must be 32
// bytes of UTF-8.
#include <memory>
#include <string>

#include "Nimbl/NimblManager.hpp"
#include "Tinglet/Tinglet.hpp"
#include "UserTracking/ZNTUserTracking.hpp"

namespace usertracking {

ZNTUserTracking live(const std::string& persistenceKey, std::shared_ptr<nimbl::NimblManager> nimbl,
                     const tinglet::Tinglet& tinglet);

}  // namespace usertracking
