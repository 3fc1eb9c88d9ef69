/*
 * Turns the result of a code check into callbacks: an error wins over success, success is tracked
 * before onContinue, and onEnableButton follows in every case.
 */
#include "QuorvoLogin/EnterCodeViewModel.hpp"

#include "QuorvoManagers/AnalyticsManager.hpp"

namespace quorvo::login {

void EnterCodeViewModel::handleVerifyResult(bool success, const managers::PhoneAuthManager::ErrorPointer& error) {
    if (error) {
        if (onError) onError(error->localizedDescription());
    } else if (success) {
        managers::AnalyticsManager::shared()->trackEnterNumber();
        if (onContinue) onContinue();
    }
    if (onEnableButton) onEnableButton();
}

}  // namespace quorvo::login
