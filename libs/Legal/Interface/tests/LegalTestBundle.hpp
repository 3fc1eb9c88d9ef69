#pragma once
// A test world whose main bundle holds the legal library's resource bundle
// with a string table of the test's own.
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/foundation/Bundle.hpp"
#include "platform/testing/World.hpp"

namespace zntlegal::test {

class LegalBundleWorld {
public:
    explicit LegalBundleWorld(std::string_view table) {
        main_ = world.containerRoot().parent_path() / "Host.app";
        writeTable(table);
        platform::Bundle::setMainBundlePath(main_);
    }

    void writeTable(std::string_view table) {
        const auto folder = main_ / "ZNTLegal_ZNTLegal.bundle" / "en.lproj";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Localizable.strings", std::ios::trunc) << table;
    }

    const std::filesystem::path& mainFolder() const { return main_; }

    platform::test::World world;

private:
    std::filesystem::path main_;
};

}  // namespace zntlegal::test
