#pragma once
// A shared library opened the first time a feature needs it rather than when
// the program starts: a library linked in the usual way is mapped, relocated
// and initialised at every start, with every library it brings, whether or
// not the run ever uses it. The caller lists the functions it calls; each is
// resolved into a pointer of the function's own type.
//
//   struct Cairo { decltype(&::cairo_create) cairo_create = nullptr; };
//   Cairo cairo;
//   const platform::LateSymbol symbols[] = {{"cairo_create", platform::slot(cairo.cairo_create)}};
//   if (auto error = platform::openLateLibrary("libcairo.so.2", symbols)) ...
#include <expected>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// Prints `who`'s reason for a missing late library (the console's line).
void sayLateLibraryMissing(const char* who, const std::string& reason);

struct LateSymbol {
    const char* name;
    void** address;
};

/// Where a function pointer is filled in.
template <class Function>
void** slot(Function*& pointer) {
    return reinterpret_cast<void**>(&pointer);
}

/// Opens `soname` for the rest of the process and fills in every symbol;
/// answers why it could not (the library or a symbol missing), leaving the
/// pointers it did not reach null.
std::optional<std::string> openLateLibrary(const char* soname, std::span<const LateSymbol> symbols);

/// A late library's functions as a struct of pointers, opened on the first
/// get() (from any thread) and kept for the process. One static instance per
/// library; `list` names the struct's functions.
///
///   struct Cmark { decltype(&::cmark_iter_new) iter_new = nullptr; };
///   platform::LateFunctions<Cmark> cmark("libcmark.so.0", [](Cmark& c) {
///       return std::vector<platform::LateSymbol>{{"cmark_iter_new", platform::slot(c.iter_new)}};
///   });
///   if (auto functions = cmark.get()) (*functions)->iter_new(...); else print(functions.error());
template <class Functions>
class LateFunctions {
public:
    using List = std::vector<LateSymbol> (*)(Functions&);
    LateFunctions(const char* soname, List list) : soname_(soname), list_(list) {}

    /// The functions, or why they are missing (the library or one of them).
    std::expected<const Functions*, std::string> get() {
        std::call_once(once_, [this] { error_ = openLateLibrary(soname_, list_(functions_)); });
        if (error_) return std::unexpected(*error_);
        return &functions_;
    }

    /// The functions, or null: a feature that falls back without them. The
    /// first miss prints why, as "[who] reason"; later ones print nothing.
    const Functions* getOrSayOnce(const char* who) {
        auto functions = get();
        if (functions) return *functions;
        std::call_once(told_, [&] { sayLateLibraryMissing(who, functions.error()); });
        return nullptr;
    }

private:
    const char* soname_;
    List list_;
    std::once_flag once_;
    std::once_flag told_;
    Functions functions_;
    std::optional<std::string> error_;
};

/// A loadable module of this build (a library of our own that wraps a heavy
/// third-party one behind standard types), opened for the rest of the
/// process. Each place is tried in turn (callers list the file beside the
/// running program, then where the build put it; never a path from the
/// environment); the first whose `entryPoint` function `accept` takes wins.
/// `accept` is handed that function's address and answers whether it is a
/// module of this build. Answers the address, or every place's reason.
std::expected<void*, std::string> openLateModule(std::initializer_list<std::string> places, const char* entryPoint,
                                                 bool (*accept)(void* entry));

/// The file `fileName` in the running program's folder (empty when the
/// program's path cannot be read): the first place to look for a module.
std::string besideProgram(const char* fileName);

}  // namespace platform
