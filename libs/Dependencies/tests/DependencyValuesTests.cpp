// The dependency container: the value of the context, values set, and the
// report of unimplemented operations.
#include <gtest/gtest.h>

#include "Dependencies/DependencyValues.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/testing/World.hpp"

namespace dependencies {
namespace {

// Each context gives a different text, so the greeting read back tells which branch of the lookup
// produced it.
struct Greeter {
    using Value = Greeter;
    std::string greeting;
    static Greeter testValue() { return {"test"}; }
    static Greeter previewValue() { return {"preview"}; }
    static Greeter liveValue() { return {"live"}; }
};

// Satisfies DependencyKey, which does not ask for liveValue, but not HasLiveValue, so a read in a
// live run ends in noLiveValue.
struct NoLive {
    using Value = NoLive;
    std::string name;
    static NoLive testValue() { return {"test"}; }
    static NoLive previewValue() { return {"preview"}; }
};

TEST(DependencyValues, AnUnsetKeyReadsAsTheContextsValueUntilOneIsSet) {
    platform::test::World world;
    auto& values = DependencyValues::current();
    EXPECT_EQ(values.get<Greeter>().greeting, "live");
    setCurrentContext(DependencyContext::preview);
    EXPECT_EQ(values.get<Greeter>().greeting, "preview");
    setCurrentContext(DependencyContext::test);
    EXPECT_EQ(values.get<Greeter>().greeting, "test");
    // The context is still test here, yet the stored value wins because the lookup searches the
    // map before it asks for the context.
    values.set<Greeter>(Greeter{"set"});
    EXPECT_EQ(values.get<Greeter>().greeting, "set");
}

TEST(DependencyValues, TheWorldResetForgetsValuesAndContext) {
    {
        platform::test::World world;
        setCurrentContext(DependencyContext::test);
        DependencyValues::current().set<Greeter>(Greeter{"set"});
    }
    platform::test::World world;
    // One read checks both resets: a surviving value would give "set", and a surviving context
    // alone would give "test".
    EXPECT_EQ(DependencyValues::current().get<Greeter>().greeting, "live");
}

TEST(DependencyValues, AKeyWithoutALiveValueStopsALiveRunUntilOneIsSet) {
    platform::test::World world;
    // The fatal error arrives here as an exception, so the test can go on. The failed read stores
    // nothing, and setting a value afterwards is enough to make the key readable.
    EXPECT_THROW(DependencyValues::current().get<NoLive>(), platform::FatalError);
    DependencyValues::current().set<NoLive>(NoLive{"set"});
    EXPECT_EQ(DependencyValues::current().get<NoLive>().name, "set");
}

}  // namespace
}  // namespace dependencies
