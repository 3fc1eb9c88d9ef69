/*
 * Runs the account deletion and turns its three possible endings into two streams: onDeleted for
 * success, onError with a readable message for a cancellation or a failure.
 */
#include "QuorvoLogin/RemoveAccountViewModel.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/net/URLError.hpp"

namespace quorvo::login {

void RemoveAccountViewModel::removeAccount() {
    // Sent before the request starts, so the screen's spinner is already running when an ending
    // stops it, however early that comes.
    onStartedActivity.onNext({});
    auto account = sdk::QuorvoSDK::shared()->account;
    if (!account) platform::fatalError("RemoveAccountViewModel: the app API has no account service");
    // The callbacks hold the model weakly: a request that outlives the model ends without
    // reporting anything.
    std::weak_ptr<RemoveAccountViewModel> weak = weak_from_this();
    account->deleteAccount(
        [weak] {
            if (auto self = weak.lock()) self->onDeleted.onNext({});
        },
        [weak] {
            if (auto self = weak.lock()) self->onError.onNext(ui::localized("error.request_cancelled"));
        },
        [weak](const platform::Error& error, bool) {
            auto self = weak.lock();
            if (!self) return;
            // A transfer the URL session cancelled arrives as a failure; it
            // reads as the cancellation it is, not as the session's bare text.
            const bool cancelled = error.domain() == platform::net::NSURLErrorDomain &&
                                   error.code() == platform::net::URLErrorCode::cancelled;
            // Both ways of cancelling thus give the user the same text, while other errors keep
            // their own description.
            self->onError.onNext(cancelled ? ui::localized("error.request_cancelled") : error.localizedDescription());
        });
}

}  // namespace quorvo::login
