#include "bookviewer/script/plugin_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "bookviewer/script/fake_host.h"
#include "bookviewer/script/interpreter.h"

namespace bv::script {
namespace {

namespace fs = std::filesystem;

// An extraction folder holding copies of the sample plug-ins, as the viewer
// would have written them from the book.
class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("bvplugin_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "sub.bvplugin");  // a folder is skipped
        host.extractionFolder = dir.string() + "/";
    }
    void TearDown() override { fs::remove_all(dir); }
    void Copy(const char* from, const char* name) { fs::copy_file(from, dir / name); }

    fs::path dir;
    ProjectContext context;
    FakeHost host;
};

TEST_F(PluginTest, CommandsVariablesAndResultCodes) {
    Copy(SAMPLE_PLUGIN_FULL, "demo.bvplugin");
    PluginHost plugins(host);
    plugins.LoadPlugins(dir.string());
    ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
    EXPECT_EQ(plugins.LowerNames(), std::vector<std::string>{"demo"});
    EXPECT_EQ(plugins.UpperNames(), std::vector<std::string>{"DEMO"});

    Interpreter interp(context, host, &plugins);
    interp.RunSequence(
        "!!DEMO.Count()!!DEMO.Count()!!DEMO.Store('hi there')"
        "!!DEMO.Args(7,'x',-1)!!Set('v','[demo.Counter]/[demo.Last]/[demo.Nothing]/"
        "[demo.Huge]/[demo.Unknown]')!!Set('args','[demo.Args]')");
    EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
    // a value longer than the viewer takes is left empty, never asked into a smaller buffer
    EXPECT_EQ(context.Variables["v"], "2/hi there///[demo.Unknown]");
    EXPECT_EQ(context.Variables["args"], "3:N7,Tx,N-1,rest-zero");
    // one sequence ran: Begin and End once each, seen by the next expansion
    EXPECT_EQ(interp.Expander().Expand("[demo.Begins]/[demo.Ends]"), "1/1");

    const struct {
        const char* command;
        const char* message;
    } failures[] = {
        {"!!DEMO.Nope()", "The plug-in does not know this command: !!DEMO.Nope()"},
        {"!!DEMO.Store()", "Wrong number of arguments for the plug-in command: !!DEMO.Store()"},
        {"!!DEMO.Fail()", "The plug-in command failed: !!DEMO.Fail()"},
        {"!!DEMO.Own()", "Demo says no."},
        {"!!DEMO.Check(1,2,3,'x')",
         "Argument 4 is not valid for the plug-in command: !!DEMO.Check(1,2,3,'x')"},
        {"!!DEMO.()", "Unknown command: !!DEMO.()"},  // the prefix alone is not claimed
        {"!!demo.Count()", "Unknown command: !!demo.Count()"},
    };
    for (const auto& f : failures) {
        host.messages.clear();
        interp.RunSequence(f.command);
        ASSERT_EQ(host.messages.size(), 1u) << f.command;
        EXPECT_EQ(host.messages[0].text, f.message) << f.command;
    }
    // commands inside skipped blocks are not offered to the plug-ins
    interp.RunSequence("!!If(0)!!DEMO.Count()!!EndIf()");
    EXPECT_EQ(interp.Expander().Expand("[demo.Counter]"), "2");

    plugins.UnloadPlugins();
    EXPECT_TRUE(plugins.IsShutDown());
    EXPECT_FALSE(fs::exists(dir / "demo.bvplugin"));
    plugins.LoadPlugins(dir.string());  // refused after shut-down
    EXPECT_TRUE(plugins.LowerNames().empty());
}

TEST_F(PluginTest, BrokenPluginsAreReportedAndSkipped) {
    Copy(SAMPLE_PLUGIN_MISSING, "a_missing.bvplugin");
    Copy(SAMPLE_PLUGIN_NOBEGIN, "b_nobegin.bvplugin");
    std::FILE* junk = std::fopen((dir / "c_junk.bvplugin").c_str(), "w");
    std::fputs("not a library", junk);
    std::fclose(junk);
    Copy(SAMPLE_PLUGIN_FULL, "other.so");  // not matching the pattern: ignored

    PluginHost plugins(host);
    plugins.LoadPlugins(dir.string());
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[0].text.find("a_missing.bvplugin\nis not a plug-in of this viewer "
                                         "(the entry point bvp_reserved3 is missing)."),
              std::string::npos);
    EXPECT_NE(host.messages[1].text.find("c_junk.bvplugin\ncannot be loaded as a plug-in."),
              std::string::npos);
    // the plug-in without a name registers under the empty name
    EXPECT_EQ(plugins.LowerNames(), std::vector<std::string>{""});

    // Query answers 1 but Begin and End are missing: runs go on without them
    Interpreter interp(context, host, &plugins);
    interp.RunSequence("!!Set('x',1)");
    EXPECT_EQ(context.Variables["x"], "1");
    // a plug-in without a Command entry point answers with its own failure
    host.messages.clear();
    interp.RunSequence("!!.Anything()");
    EXPECT_EQ(host.MessageTexts(), std::vector<std::string>{"The plug-in offers no commands."});

    plugins.UnloadPlugins();
    EXPECT_EQ(plugins.Files().size(), 0u);
    EXPECT_FALSE(fs::exists(dir / "a_missing.bvplugin"));
    EXPECT_FALSE(fs::exists(dir / "c_junk.bvplugin"));
    EXPECT_TRUE(fs::exists(dir / "other.so"));
}

}  // namespace
}  // namespace bv::script
