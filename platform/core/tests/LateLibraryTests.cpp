/*
 * Exercises late loading against the system math library, whose cos and hypot give results that
 * are easy to check, and against names that do not exist. The cases cover filling in pointers,
 * choosing among several module files, the wording of each failure, and opening once for repeated
 * get() calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/LateLibrary.hpp"

using namespace platform;

namespace {

struct MathFunctions {
    double (*cos)(double) = nullptr;
    double (*hypot)(double, double) = nullptr;
};

}  // namespace

TEST(LateLibrary, ResolvesEveryListedFunctionIntoItsPointer) {
    MathFunctions m;
    const LateSymbol symbols[] = {{"cos", slot(m.cos)}, {"hypot", slot(m.hypot)}};
    EXPECT_EQ(openLateLibrary("libm.so.6", symbols), std::nullopt);
    ASSERT_TRUE(m.cos && m.hypot);
    EXPECT_DOUBLE_EQ(m.cos(0), 1.0);
    EXPECT_DOUBLE_EQ(m.hypot(3, 4), 5.0);
}

TEST(LateLibrary, AMissingLibraryOrFunctionIsNamed) {
    MathFunctions m;
    const LateSymbol missing[] = {{"cos", slot(m.cos)}};
    const auto noLibrary = openLateLibrary("libquorvo-no-such-library.so.1", missing);
    ASSERT_TRUE(noLibrary);
    EXPECT_NE(noLibrary->find("libquorvo-no-such-library.so.1 cannot be loaded"), std::string::npos) << *noLibrary;
    // The library failed to open, so no pointer was written.
    EXPECT_EQ(m.cos, nullptr);

    // Symbols resolve in list order, so cos is found before the second name fails.
    const LateSymbol unknown[] = {{"cos", slot(m.cos)}, {"quorvo_no_such_function", slot(m.hypot)}};
    EXPECT_EQ(openLateLibrary("libm.so.6", unknown), "libm.so.6 lacks quorvo_no_such_function");
    EXPECT_NE(m.cos, nullptr) << "what was found before is filled in";
}

TEST(LateModule, TheFirstPlaceWhoseEntryIsAcceptedWinsAndEveryFailureIsNamed) {
    const std::string libm = "/lib/x86_64-linux-gnu/libm.so.6";
    // The empty and the nonexistent place are skipped, then libm is accepted because its cos(0) is
    // 1.
    auto found = openLateModule({"", "/nonexistent/libquorvo-module.so", libm}, "cos",
                                [](void* entry) { return reinterpret_cast<double (*)(double)>(entry)(0) == 1.0; });
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_DOUBLE_EQ(reinterpret_cast<double (*)(double)>(*found)(0), 1.0);

    auto missing = openLateModule({"/nonexistent/a.so", "/nonexistent/b.so"}, "cos", [](void*) { return true; });
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "/nonexistent/a.so not found; /nonexistent/b.so not found");

    // Here the file loads but has no such entry. The refused case below finds its entry and has it
    // turned down, and both end in the same message.
    auto noEntry = openLateModule({libm}, "quorvo_no_such_entry", [](void*) { return true; });
    ASSERT_FALSE(noEntry.has_value());
    EXPECT_EQ(noEntry.error(), libm + " is not a module of this build");
    auto refused = openLateModule({libm}, "cos", [](void*) { return false; });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), libm + " is not a module of this build");
}

TEST(LateModule, BesideProgramNamesAFileInTheRunningProgramsFolder) {
    const auto path = besideProgram("libquorvo-module.so");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.ends_with("/libquorvo-module.so")) << path;
}

TEST(LateFunctions, OpensOnceAndAnswersTheFunctionsOrTheReason) {
    // Static, so the lambda can count its calls without capturing anything.
    static int listed = 0;
    LateFunctions<MathFunctions> math("libm.so.6", [](MathFunctions& m) {
        ++listed;
        return std::vector<LateSymbol>{{"cos", slot(m.cos)}, {"hypot", slot(m.hypot)}};
    });
    auto first = math.get();
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_DOUBLE_EQ((*first)->hypot(3, 4), 5.0);
    // The second get() returns the same pointer, so the functions were not loaded into a new
    // object.
    EXPECT_EQ(math.get().value(), *first);
    EXPECT_EQ(listed, 1) << "opened once";

    LateFunctions<MathFunctions> missing("libquorvo-no-such-library.so.1",
                                         [](MathFunctions& m) { return std::vector<LateSymbol>{{"cos", slot(m.cos)}}; });
    // The failure is reported by this call and again by the one below.
    ASSERT_FALSE(missing.get().has_value());
    EXPECT_NE(missing.get().error().find("libquorvo-no-such-library.so.1 cannot be loaded"), std::string::npos);
}
