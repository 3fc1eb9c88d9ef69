#pragma once
// The developer-menu client: a value of callables in the style of every
// in-house library. The libraries receive it at construction and hand it to
// their item registration; it carries no operation yet.
namespace secretmenu {

struct SecretMenu {};

}  // namespace secretmenu
