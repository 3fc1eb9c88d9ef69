#pragma once
// The kinds of activity the attribution SDK reports, with its raw codes.
namespace platform::services {

enum class ADJActivityKind : int {
    unknown = 0,
    session = 1,
    event = 2,
    click = 3,
    attribution = 4,
    info = 5,
    gdpr = 6,
    adRevenue = 7,
    subscription = 8,
};

}  // namespace platform::services
