// The makers' backend replies as the Vantor client reads them: the setup
// reply (with and without the app settings), the stored state, server errors,
// with the app's settings type.
#include "FuzzSupport.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/AppSettingsWithAsJSONValue.hpp"
#include "Vantor/ServerError.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/SetupResponseWithoutAppSettings.hpp"
#include "Vantor/State.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto choice = fuzz::choose(data, size, 6);
    if (!choice.valid) return 0;
    switch (choice.which) {
        case 0: fuzz::decodeAs<vantor::SetupResponse<vantor::AppSettings>>(choice.rest); break;
        case 1: fuzz::decodeAs<vantor::SetupResponseWithoutAppSettings<vantor::AppSettings>>(choice.rest); break;
        case 2: fuzz::decodeAs<vantor::State<vantor::AppSettings>>(choice.rest); break;
        case 3: fuzz::decodeAs<vantor::VantorImplementation::ServerError>(choice.rest); break;
        case 4: fuzz::decodeAs<vantor::AppSettingsWithAsJSONValue<vantor::AppSettings>>(choice.rest); break;
        default:
            fuzz::refusable([&] { (void)vantor::AppSettingsWithAsJSONValue<vantor::AppSettings>::fromSettingsJSON(fuzz::bytes(choice.rest)); });
            break;
    }
    return 0;
}
