#pragma once
// The store's rating prompt (SKStoreReviewController), a recording fake:
// the platform decides whether its prompt really shows, so the fake only
// counts the requests. They also go to the SDK call log ("StoreReview").
// A reset forgets them.
namespace platform::services {

class StoreReviewController {
public:
    static void requestReview();
    static int reviewRequests();

    StoreReviewController() = delete;
};

}  // namespace platform::services
