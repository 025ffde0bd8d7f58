// Hostile scripts stay bounded: variables and expansions have a size limit,
// a command that runs out of memory ends its run with a message and the
// interpreter goes on, and a long loop pumps the window's events and asks
// the reader after a budget of commands.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "bookviewer/script/fake_host.h"
#include "bookviewer/script/interpreter.h"
#include "bookviewer/script/variables.h"

namespace bv::script {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitWorks = false;  // the sanitizer reserves far more address space
#else
constexpr bool kAddressLimitWorks = true;
#endif

// A host whose About command runs out of memory.
class StarvedHost : public FakeHost {
  public:
    void ShowAbout() override { throw std::bad_alloc(); }
};

class ScriptBounds : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("bvbounds_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        host.extractionFolder = dir.string() + "/";
        interp.SetCommandLimit(200000);  // a hanging script fails the test instead
    }
    void TearDown() override { fs::remove_all(dir); }

    void WriteScript(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::size_t VarSize(const std::string& name) {
        const auto it = context.Variables.find(name);
        return it == context.Variables.end() ? 0 : it->second.size();
    }

    // Runs body in a child process whose address space is limited to 2 GB,
    // so that an unbounded script ends the child instead of the machine's
    // memory. Returns the child's exit code (-signal when it was killed).
    template <typename Body>
    int InLimitedChild(Body body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (kAddressLimitWorks) {
                rlimit limit{2048ul << 20, 2048ul << 20};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            ::_exit(body() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    fs::path dir;
    ProjectContext context;
    FakeHost host;
    Interpreter interp{context, host};
};

// Each hostile script ends with a message naming the bound; the variable
// stays within it, and the next run works.
TEST_F(ScriptBounds, GrowingTextsEndTheRunWithAMessage) {
    struct Case {
        const char* what;
        const char* script;
        const char* message;  // part of the message shown
    };
    const std::vector<Case> cases = {
        {"doubling a variable", "Set('a','x')\nWhile(1)\n  Set('a','[a][a]')\nEndWhile()\n",
         "too long"},
        {"one text naming a large variable many times",
         "Set('a','0123456789abcdef')\nSet('n',0)\nRepeat()\n  Set('a','[a][a]')\n"
         "  Set('n',[n]+1)\nUntil([n]>=20)\nSet('b','[a][a][a][a][a][a][a][a][a][a][a][a][a][a][a][a]"
         "[a][a][a][a]')\n",
         "too long"},
        {"Replace that multiplies a text",
         "Set('a','0123456789abcdef')\nSet('n',0)\nRepeat()\n  Set('a','[a][a]')\n"
         "  Set('n',[n]+1)\nUntil([n]>=16)\nReplace('b','[a]','0','[a]')\n",
         "longer than 16777216 bytes"},
        {"Join of two large texts",
         "Set('a','0123456789abcdef')\nSet('n',0)\nRepeat()\n  Set('a','[a][a]')\n"
         "  Set('n',[n]+1)\nUntil([n]>=20)\nJoin('b','[a]','x')\n",
         "at most 16777216 bytes"},
    };
    for (const Case& c : cases) {
        context.Variables.clear();
        host.messages.clear();
        WriteScript("grow.scr", c.script);
        const int rc = InLimitedChild([&] {
            interp.RunScriptFile("!:grow.scr");
            for (const auto& m : host.messages)  // shown when the case fails
                std::fprintf(stderr, "%s: %.300s\n", c.what, m.text.c_str());
            if (interp.LastRunResult() != kExecError) return false;
            if (host.messages.size() != 1) return false;
            if (host.messages[0].text.find(c.message) == std::string::npos) return false;
            if (host.messages[0].text.size() > 1000) return false;  // the text is not echoed
            for (const auto& [name, value] : context.Variables)
                if (value.size() > kMaxVariableSize) return false;
            // The viewer goes on: the next sequence runs.
            host.messages.clear();
            interp.RunSequence("!!Message('after')");
            return host.MessageTexts() == std::vector<std::string>{"after"};
        });
        EXPECT_EQ(rc, 0) << c.what;
    }
}

TEST_F(ScriptBounds, AValueOverTheBoundIsRefusedAndTheOldOneStays) {
    EXPECT_EQ(SetVariable(context, "v", "old"), "");
    const std::string refusal = SetVariable(context, "v", std::string(kMaxVariableSize + 1, 'x'));
    EXPECT_NE(refusal.find("at most 16777216 bytes"), std::string::npos) << refusal;
    EXPECT_EQ(context.Variables["v"], "old");
    EXPECT_EQ(SetVariable(context, "v", std::string(kMaxVariableSize, 'x')), "");
}

TEST_F(ScriptBounds, AnExpansionPastItsBoundIsReported) {
    context.Variables["big"] = std::string(1 << 20, 'b');
    TextExpander& ex = interp.Expander();
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "[big]";
    ex.Expand(many);
    EXPECT_TRUE(ex.Overflowed());
    EXPECT_NE(ex.OverflowReason().find("20 references to [big]"), std::string::npos)
        << ex.OverflowReason();
    EXPECT_EQ(ex.Expand("[big][big]").size(), 2u << 20);
    EXPECT_FALSE(ex.Overflowed());
    // A page file with too many references is left as written.
    const std::string page = (dir / "page.htm").string();
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "{[big]}";
    std::ofstream(page, std::ios::binary) << text;
    EXPECT_FALSE(ex.ExpandFile(page));
    std::ifstream in(page, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

TEST_F(ScriptBounds, AllocationFailureEndsTheRunNotTheProgram) {
    StarvedHost starved;
    starved.extractionFolder = host.extractionFolder;
    Interpreter i2(context, starved);
    EXPECT_TRUE(i2.RunSequence("!!Set('v',1)!!About()!!Set('v',2)"));
    EXPECT_EQ(i2.LastRunResult(), kExecError);
    ASSERT_EQ(starved.messages.size(), 1u);
    EXPECT_NE(starved.messages[0].text.find("not enough memory"), std::string::npos)
        << starved.messages[0].text;
    EXPECT_EQ(context.Variables["v"], "1");
    WriteScript("about.scr", "Set('w',1)\nAbout()\nSet('w',2)\n");
    i2.RunScriptFile("!:about.scr");
    EXPECT_EQ(i2.LastRunResult(), kExecError);
    EXPECT_EQ(context.Variables["w"], "1");
    starved.messages.clear();
    i2.RunSequence("!!Message('after')");
    EXPECT_EQ(starved.MessageTexts(), std::vector<std::string>{"after"});
}

TEST_F(ScriptBounds, AnEndlessLoopPumpsEventsAndAsksTheReader) {
    interp.SetCommandLimit(0);
    long pumps = 0;
    std::vector<long> asked;
    Interpreter::RunGuard guard;
    guard.pumpEvery = 100;
    guard.pump = [&] { return ++pumps, true; };
    guard.budget = 5000;
    guard.askStop = [&](long executed) {
        asked.push_back(executed);
        return asked.size() == 3;  // "go on" twice, then "stop"
    };
    interp.SetRunGuard(guard);
    WriteScript("forever.scr", "While(1)\nEndWhile()\n");
    interp.RunScriptFile("!:forever.scr");
    EXPECT_EQ(interp.LastRunResult(), kExecStop);
    EXPECT_EQ(asked, (std::vector<long>{5000, 10000, 15000}));
    EXPECT_EQ(pumps, 150);
    EXPECT_TRUE(host.messages.empty());

    // A window that closes while the loop runs ends it at the next pump.
    long left = 3;
    guard.pump = [&] { return --left > 0; };
    guard.askStop = nullptr;
    interp.SetRunGuard(guard);
    interp.RunScriptFile("!:forever.scr");
    EXPECT_EQ(interp.LastRunResult(), kExecStop);
    EXPECT_EQ(left, 0);

    // A short run is never asked about; each run has its own count.
    asked.clear();
    guard.pump = [] { return true; };
    guard.askStop = [&](long executed) { return asked.push_back(executed), true; };
    interp.SetRunGuard(guard);
    for (int i = 0; i < 3; ++i)
        interp.RunSequence("!!Set('a',1)!!Set('b',2)");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(interp.LastRunResult(), kExecOk);
}

}  // namespace
}  // namespace bv::script
