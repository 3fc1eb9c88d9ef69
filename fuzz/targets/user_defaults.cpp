// Stored settings: a user-defaults suite's file as found on disk (damaged,
// edited by hand, written by an older build), read at start and written back.
#include <filesystem>
#include <fstream>

#include "FuzzSupport.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::test::World world;
    auto folder = world.containerRoot() / "Library" / "Preferences";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fuzz::refusable([&] {
        auto suite = platform::UserDefaults::suite("fuzz");
        if (!suite) __builtin_trap();
        auto values = suite->dictionaryRepresentation();
        suite->set("added", "written");
        (void)suite->synchronize();
    });
    return 0;
}
