/*
 * Kinds of device interface; a value-initialised one is unspecified, the zero value.
 */
#pragma once

namespace platform::system {

enum class UserInterfaceIdiom { unspecified, phone, pad, tv, carPlay, mac };

}  // namespace platform::system
