
namespace {

TEST(SandboxRecordingAudioUpgrade, ADataDirectoryFromBeforeRealAudioKeepsItsCallsAndPlaysSpeech) {
    const auto dir = test::freshTestDirectory();
    {
        Sandbox first(Options{dir, 0, true});
        first.start();
    }
    {
        // The table as older sandboxes made it: no clip, a length in frames.
        Database db(dir / "sandbox.sqlite");
        db.execute("ALTER TABLE app_call_recordings DROP COLUMN clip");
        db.execute("ALTER TABLE app_call_recordings DROP COLUMN duration");
        db.execute("UPDATE app_call_recordings SET frames = 200");
    }
    Sandbox again(Options{dir, 0, true});
    again.start();
    const auto user = *appapi::userWithPhoneNumber(again, std::string(appapi::demoPhoneNumber));
    const auto token = appapi::createSession(again, user);
    auto page = nlohmann::json::parse(
        test::httpsExchange(again, "GET", again.baseURL() + "/v3/recording/?token=" + token).body);
    ASSERT_EQ(page["calls"].size(), 10u);
    const auto& recording = page["calls"][0]["recordings"][0];
    EXPECT_NEAR(recording["duration"].get<double>(), 200 * 1152.0 / 44100.0, 1e-9);
    const std::string uri = recording["uri"];
    auto audio = test::httpsExchange(again, "GET", again.baseURL() + uri.substr(uri.find("/audio/")));
    EXPECT_EQ(audio.status, 200);
    EXPECT_GT(audio.body.size(), 1000u);
    again.stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
