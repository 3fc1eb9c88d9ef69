#pragma once
// The delete-account confirmation's model. `removeAccount` reports the start
// of the activity and asks the app API to delete the account (DELETE
// "/v3/account", session required): 200 makes `onDeleted` emit; any other
// status emits its text ("500 Error") on `onError`; a request the app API
// layer cancelled emits the localised "error.request_cancelled". The answer
// holds the model weakly. `onDismiss` is the user keeping the account. The
// model never emits `onEndedActivity`: the screen stops its spinner itself.
// Main thread only.
#include "QuorvoUI/BaseViewModel.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

#include <memory>

namespace quorvo::login {

class RemoveAccountViewModel : public ui::BaseViewModel, public std::enable_shared_from_this<RemoveAccountViewModel> {
public:
    platform::rx::PublishSubject<platform::rx::Unit> onDismiss;
    platform::rx::PublishSubject<platform::rx::Unit> onDeleted;

    void removeAccount();
};

}  // namespace quorvo::login
