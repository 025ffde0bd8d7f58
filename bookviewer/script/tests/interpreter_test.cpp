/*
 * Exercises the Interpreter against a FakeHost that records every message and viewer call instead
 * of showing or doing anything. Each test runs command sequences ("!!" segments), script files
 * ("!:" names a file in the extraction folder, "!@" gives a path) or action texts. It then checks
 * three things: variables left in the ProjectContext, the host's recorded messages and calls, and
 * LastRunResult. The fixture builds a fresh temporary folder per test and points the host's
 * extraction folder at it, so script files written there are found by name.
 */
#include "bookviewer/script/interpreter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bookviewer/script/fake_host.h"

namespace bv::script {
namespace {

namespace fs = std::filesystem;

class InterpreterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so concurrent test binaries and
        // different tests never share files; remove_all first clears anything left by an earlier
        // aborted run.
        dir = fs::temp_directory_path() /
              ("bvscript_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The trailing slash matters: expected host calls such as "Navigate " + extractionFolder +
        // "page.htm" show names are appended directly to this text.
        host.extractionFolder = dir.string() + "/";
        // The title becomes the caption of Message boxes and the value of [Title] in expanded
        // texts, as later tests expect "Book" in both places.
        context.Settings.Title = "Book";
        // The limit stops a runaway loop after a bounded number of commands.
        interp.SetCommandLimit(100000);  // a hanging script fails the test instead
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns "<unset>" for an absent variable so tests can tell a missing variable from one
    // holding an empty text.
    std::string Var(const std::string& name) {
        const auto it = context.Variables.find(name);
        return it == context.Variables.end() ? "<unset>" : it->second;
    }
    void WriteScript(const std::string& name, const std::string& text) {
        // Binary mode writes "\r\n" unchanged, which the loop test needs to check that CRLF line
        // ends are accepted.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Path(const std::string& name) { return (dir / name).string(); }

    // Declaration order is required: interp is initialised from context and host, so both must be
    // constructed before it.
    fs::path dir;
    ProjectContext context;
    FakeHost host;
    Interpreter interp{context, host};
};

// If, Else and EndIf given as separate "!!" segments still form one block, and text before the
// first "!!" is ignored.
TEST_F(InterpreterTest, ConditionsSpanSegmentsOfASequence) {
    EXPECT_TRUE(interp.RunSequence(
        "file:///x/!!If(0)!!Message('no')!!Else()!!Message('yes')!!EndIf()!!Message('after')"));
    EXPECT_EQ(host.MessageTexts(), (std::vector<std::string>{"yes", "after"}));
    EXPECT_EQ(interp.LastRunResult(), kExecOk);
    // A sequence with no "!!" command is expected to return false.
    EXPECT_FALSE(interp.RunSequence("file:///x/page.htm"));
    // messages[0] is the "yes" box from the first run; its caption is the book title set in SetUp.
    EXPECT_EQ(host.messages[0].caption, "Book");
}

// Inside a skipped block, an unknown command name is passed over, but arguments are still parsed
// and evaluated. So 1/0 reports an error and ends the run before Set('w',2), leaving w unset and
// the result kExecError.
TEST_F(InterpreterTest, SkippedBlocksIgnoreUnknownCommandsButNotArgumentErrors) {
    interp.RunSequence("!!IfEqual('a','b')!!NoSuchCommand(1)!!Message('x')!!EndIf()!!Set('v',1)");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(Var("v"), "1");
    interp.RunSequence("!!If(0)!!Set('w',1/0)!!EndIf()!!Set('w',2)");
    EXPECT_EQ(host.MessageTexts(), (std::vector<std::string>{"Division by zero."}));
    EXPECT_EQ(Var("w"), "<unset>");
    EXPECT_EQ(interp.LastRunResult(), kExecError);
    interp.RunSequence("!!NoSuchCommand(1)");
    // Outside a skipped block the unknown-command message quotes the whole segment, "!!" included.
    EXPECT_EQ(host.MessageTexts().back(), "Unknown command: !!NoSuchCommand(1)");
}

// The script covers several features: "#" comments, a CRLF line, and While. It also uses
// Repeat/Until, whose body runs before the test, so n goes 2, 4, 6. A While(0) body never runs,
// and a label subroutine is called twice and left by Return from inside an If. Stop keeps the run
// from falling through into the label's lines.
TEST_F(InterpreterTest, LoopsSubroutinesAndLabelsInScripts) {
    WriteScript("loop.scr",
                "# counting\n"
                "Set('i',0)\r\n"
                "Set('s','')\n"
                "While([i]<3)\n"
                "  Set('i',[i]+1)\n"
                "  Join('s','[s]','[i]')\n"
                "EndWhile()\n"
                "Set('n',0)\n"
                "Repeat()\n"
                "  Set('n',[n]+2)\n"
                "Until([n]>=6)\n"
                "While(0)\n"
                "  Set('never',1)\n"
                "EndWhile()\n"
                "Call('twice')\n"
                "Call('twice')\n"
                "Stop()\n"
                ":twice\n"
                "Set('c',[c]0+1)\n"
                "If(1)\n"
                "Return()\n"
                "EndIf()\n");
    context.Variables["c"] = "";
    // The "!:" marker may follow a URL-like prefix; the call returns true even though the run
    // ended through Stop.
    EXPECT_TRUE(interp.RunScriptFile("file:///x/!:loop.scr"));
    // The streamed text is built only when the expectation fails, so MessageTexts()[0] is not
    // indexed when the list is empty.
    EXPECT_TRUE(host.messages.empty()) << host.MessageTexts()[0];
    EXPECT_EQ(interp.LastRunResult(), kExecStop);
    EXPECT_EQ(Var("i"), "3");
    EXPECT_EQ(Var("s"), "123");
    EXPECT_EQ(Var("n"), "6");
    EXPECT_EQ(Var("never"), "<unset>");
    EXPECT_EQ(Var("c"), "11");  // "" then "1" with a 0 appended: 0+1, 10+1
}

// A While(1) or Repeat/Until(0) inside a false If must be walked past once, not looped. The script
// has nine lines, so a bound of 20 executed commands shows neither body repeated, well before the
// command limit would end it.
TEST_F(InterpreterTest, LoopsInsideSkippedBlocksRunNoMoreThanOnce) {
    WriteScript("skip.scr",
                "Set('k',0)\n"
                "If(0)\n"
                "  While(1)\n"
                "    Set('k',[k]+1)\n"
                "  EndWhile()\n"
                "  Repeat()\n"
                "  Until(0)\n"
                "EndIf()\n"
                "Set('done',1)\n");
    interp.RunScriptFile("!:skip.scr");
    EXPECT_TRUE(host.messages.empty()) << host.MessageTexts()[0];
    EXPECT_EQ(Var("k"), "0");
    EXPECT_EQ(Var("done"), "1");
    EXPECT_LT(interp.CommandsExecuted(), 20);
}

TEST_F(InterpreterTest, ScriptErrorsNameTheSourceLine) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"# comment\n\nREM old style\nNoSuch()\n",
         "Error in line 4 of the script s.scr:\nUnknown command: NoSuch()"},
        {"Return()\n",
         "Error in line 1 of the script s.scr:\nThere is no open block to close: "
         "Return()"},
        {"Call('nowhere')\n",
         "Error in line 1 of the script s.scr:\nThe label 'nowhere' does not exist: "
         "Call('nowhere')"},
        {"EndIf()\n",
         "Error in line 1 of the script s.scr:\nThere is no open block to close: EndIf()"},
        {"While(1)\nEndIf()\n",
         "Error in line 2 of the script s.scr:\nEndIf does not close the open While block: "
         "EndIf()"},
        {"If(1)\nUntil(1)\n",
         "Error in line 2 of the script s.scr:\nUntil does not close the open If block: Until(1)"},
        {"Set('a','x)\n",
         "Error in line 1 of the script s.scr:\nSyntax error: a quote is not "
         "closed in Set('a','x"},
        {":bad_label\n", "The label name 'bad_label' in line 1 of the script s.scr is not valid."},
        {":9lives\n", "The label name '9lives' in line 1 of the script s.scr is not valid."},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        WriteScript("s.scr", c.script);
        interp.RunScriptFile("!:s.scr");
        // ASSERT stops the loop at the first case that does not produce exactly one message, so
        // the index below is valid.
        ASSERT_EQ(host.messages.size(), 1u) << c.script;
        EXPECT_EQ(host.messages[0].text, c.message) << c.script;
    }
    host.messages.clear();
    // A missing script is reported with the full path its name resolved to in the extraction
    // folder.
    interp.RunScriptFile("!:missing.scr");
    EXPECT_EQ(host.MessageTexts(), (std::vector<std::string>{"The script file cannot be opened: " +
                                                             Path("missing.scr")}));
}

// Each of these needs a script file; in a sequence each gives exactly one message containing the
// shown phrase.
TEST_F(InterpreterTest, ScriptOnlyCommandsFailInSequences) {
    for (const char* cmd : {"!!While(1)", "!!Repeat()", "!!Call('a')", "!!Return()"}) {
        host.messages.clear();
        interp.RunSequence(cmd);
        ASSERT_EQ(host.messages.size(), 1u) << cmd;
        EXPECT_NE(host.messages[0].text.find("can only be used in a script file"),
                  std::string::npos)
            << cmd;
    }
}

TEST_F(InterpreterTest, ControlStackHoldsAThousandFrames) {
    std::string script;
    for (int i = 0; i < 1000; ++i)
        script += "If(1)\n";
    WriteScript("deep.scr", script + "Set('ok',1)\nIf(1)\n");
    interp.RunScriptFile("!:deep.scr");
    EXPECT_EQ(Var("ok"), "1");
    EXPECT_EQ(host.MessageTexts(),
              (std::vector<std::string>{"Error in line 1002 of the script deep.scr:\nToo many "
                                        "open blocks (at most 1000): If(1)"}));
}

// Worked rules shown by these cases: Find positions are 1-based, a start of 0 acts as 1, and a
// start past the end or no match gives 0. Compare is case-sensitive and puts 'Z' before 'a', while
// CompareNoCase does not. Replace scans left to right without rescanning its own output, so "aaaa"
// becomes "aa". Left, Right, Middle and CharAt count from 1, and CharAt out of range gives an
// empty text.
TEST_F(InterpreterTest, TextCommands) {
    const struct {
        const char* command;
        const char* result;
    } cases[] = {
        {"Set('r','a b')", "a b"},
        {"IsEqual('r','a','a')", "1"},
        {"IsEqual('r','a','A')", "0"},
        {"IsEmpty('r','')", "1"},
        {"Find('r','abcabc','c')", "3"},
        {"Find('r','abcabc','c',4)", "6"},
        {"Find('r','abc','c',5)", "0"},
        {"Find('r','abc','c',0)", "3"},
        {"Find('r','abc','x')", "0"},
        {"Compare('r','a','b')", "-1"},
        {"Compare('r','b','a')", "1"},
        {"Compare('r','a','a')", "0"},
        {"Compare('r','Z','a')", "-1"},
        {"CompareNoCase('r','Z','a')", "1"},
        {"CompareNoCase('r','ABC','abc')", "0"},
        {"Replace('r','aaa','a','bb')", "bbbbbb"},
        {"Replace('r','aaaa','aa','a')", "aa"},
        {"Replace('r','abc','','x')", "abc"},
        {"Length('r','hello')", "5"},
        {"Upper('r','abc')", "ABC"},
        {"Lower('r','ABC')", "abc"},
        {"Trim('r','  x  ')", "x"},
        {"TrimRight('r','  x  ')", "  x"},
        {"TrimLeft('r','  x  ')", "x  "},
        {"Join('r',' ','a')", "a"},
        {"Join('r','a',' b')", "a b"},
        {"ToMarkup('r','<b>')", "&lt;b&gt;"},
        {"LastWord('r','one two three  ')", "three"},
        {"LastWord('r','single')", "single"},
        {"WithoutLastWord('r','  one two three')", "one two"},
        {"WithoutLastWord('r','single')", "single"},
        {"Left('r','hello',2)", "he"},
        {"Left('r','hello',0)", ""},
        {"Left('r','hello',9)", "hello"},
        {"Right('r','hello',2)", "lo"},
        {"Middle('r','hello',2)", "ello"},
        {"Middle('r','hello',0,2)", "he"},
        {"Middle('r','hello',2,0)", ""},
        {"Middle('r','hello',6)", ""},
        {"CharAt('r','hello',5)", "o"},
        {"CharAt('r','hello',6)", ""},
        {"CharAt('r','hello',0)", ""},
        {"Set('r',7*6)", "42"},
    };
    for (const auto& c : cases) {
        // Erasing r first makes each case prove its own command stored the result, not a leftover
        // from the previous case.
        context.Variables.erase("r");
        host.messages.clear();
        interp.RunSequence(std::string("!!") + c.command);
        // The failure text indexes messages[0] only when the list is not empty, because the stream
        // is built only on failure.
        EXPECT_TRUE(host.messages.empty()) << c.command << ": " << host.messages[0].text;
        EXPECT_EQ(Var("r"), c.result) << c.command;
    }
}

TEST_F(InterpreterTest, ArgumentChecksAndRefusedStores) {
    // Registers Fixed as a book constant so Set must refuse to store into it.
    context.Constants.push_back({"Fixed", "", "v", 0, 0});
    const struct {
        const char* sequence;
        const char* message;
    } cases[] = {
        {"!!Set('a')", "Wrong number of arguments: !!Set('a')"},
        {"!!Beep(1)", "Wrong number of arguments: !!Beep(1)"},
        {"!!Left('a','x','2')", "Argument 3 must be a number: !!Left('a','x','2')"},
        {"!!If('1')", "Argument 1 must be a number: !!If('1')"},
        {"!!Set('Fixed',1)",
         "Cannot store the result of Set: Fixed is a constant of the book and cannot be changed."},
        {"!!Length(1x,'a')",
         "Cannot store the result of Length: The variable name '1' must not "
         "start with a digit."},
        {"!!TextSize(6)", "The text size 6 is not one of 1 to 5: !!TextSize(6)"},
        {"!!Index()", "This book has no index: !!Index()"},
        {"!!Search()", "This book has no searchable pages: !!Search()"},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        interp.RunSequence(c.sequence);
        ASSERT_EQ(host.messages.size(), 1u) << c.sequence;
        EXPECT_EQ(host.messages[0].text, c.message) << c.sequence;
    }
    // A refused store must not create the variable as a side effect.
    EXPECT_EQ(context.Variables.count("Fixed"), 0u);
}

TEST_F(InterpreterTest, ViewerCommandsReachTheHost) {
    // One listed, searchable page keeps Index and Search from failing with the "no index" and "no
    // searchable pages" messages checked above.
    context.Pages.push_back({});
    context.Pages[0].Listed = 1;
    context.Pages[0].Searchable = 1;
    const struct {
        const char* sequence;
        std::vector<std::string> calls;
    } cases[] = {
        {"!!Go('page.htm')", {"Navigate " + host.extractionFolder + "page.htm"}},
        {"!!Go('https://example.org/')", {"Navigate https://example.org/"}},
        {"!!TextSize(1)!!TextSize(5)", {"Zoom 0", "Zoom 4"}},
        {"!!PlaceWindow(1,2,3,4)", {"Place 1 2 3 4"}},
        {"!!ShowHtml('<p>x</p>')",
         {"WriteHtml <p>x</p>", "Navigate " + host.extractionFolder + "text.htm"}},
        {"!!Search('a b',1)",
         {"Search a b (case)", "Navigate " + host.extractionFolder + "results.htm"}},
        {"!!Search()!!Index()!!About()", {"SearchDialog", "Index", "About"}},
        {"!!Back()!!Forward()!!Home()!!Refresh()!!StopLoading()",
         {"Back", "Forward", "Home", "Refresh", "StopLoading"}},
        {"!!Copy()!!SelectAll()!!Print()!!PrintSetup()",
         {"Copy", "SelectAll", "Print", "PrintSetup"}},
        {"!!Maximise()!!Minimise()!!Restore()", {"Maximise", "Minimise", "Restore"}},
        {"!!Beep()!!SystemText('dbg')", {"Beep", "Debug dbg"}},
        {"!!Run('prog a')!!RunMinimised('p')!!RunMaximised('p')",
         {"Start prog a", "Start p (min)", "Start p (max)"}},
        {"!!Open('doc.pdf')", {"Open doc.pdf"}},
        {"!!Close()!!Beep()", {"Close"}},
        {"!!Stop()!!Beep()", {}},
    };
    // host.calls is cleared per case so each case lists only its own calls; messages are never
    // expected here.
    for (const auto& c : cases) {
        host.calls.clear();
        interp.RunSequence(c.sequence);
        EXPECT_EQ(host.calls, c.calls) << c.sequence;
    }
    // After every run the host's script-running flag is clear again, and it was set more than ten
    // times over the fifteen runs.
    EXPECT_FALSE(host.scriptRunning);
    EXPECT_GT(host.runningSets, 10);
}

TEST_F(InterpreterTest, ProgramAndShellFailuresShowTheirOwnMessage) {
    // Makes the host's program start fail; the message shows the command line after [Title]
    // expansion and the reason for that result code.
    host.startResult = 2;
    interp.RunSequence("!!Run('[Title]app --x')!!Beep()");
    EXPECT_EQ(
        host.MessageTexts(),
        (std::vector<std::string>{
            "The program could not be started:\nBookapp --x\nThe program file was not found."}));
    // The last recorded call is the failure Message, so the failing Run ended the sequence before
    // Beep.
    EXPECT_EQ(host.calls.back(), "Message " + host.messages.back().text);  // Beep never ran

    host.messages.clear();
    // Makes the host's shell open fail. In a script the open failure shows its own message first,
    // then a second message naming the line, which ends with a period instead of quoting the
    // command.
    host.shellResult = 31;
    WriteScript("open.scr", "Open('x.doc')\n");
    interp.RunScriptFile("!:open.scr");
    EXPECT_EQ(host.MessageTexts(),
              (std::vector<std::string>{
                  "The document could not be opened. - No program is associated with this kind "
                  "of file.",
                  "Error in line 1 of the script open.scr."}));
    EXPECT_EQ(host.messages[0].icon, vm::platform::Icon::Exclamation);
}

TEST_F(InterpreterTest, FilesAndSettings) {
    // All paths are absolute inside the test folder and are pasted into quoted arguments.
    const std::string a = Path("a.txt"), b = Path("b.txt"), ini = Path("s.ini");
    interp.RunSequence("!!WriteFile('ok','" + a + "','one')!!FileExists('e','" + a +
                       "')!!FileExists('n','" + Path("none") + "')!!FileExists('z','')");
    EXPECT_EQ(Var("ok"), "1");
    EXPECT_EQ(Var("e"), "1");
    EXPECT_EQ(Var("n"), "0");
    EXPECT_EQ(Var("z"), "1");  // an empty path counts as existing

    // b gets "one" from the first copy. a is then rewritten to "two", and the second copy passes 1
    // to keep an existing target, so it stores 0. Reading b still gives "one".
    interp.RunSequence("!!CopyFile('c1','" + a + "','" + b + "')!!WriteFile('ok','" + a +
                       "','two')!!CopyFile('c2','" + a + "','" + b + "',1)!!ReadFile('r','t','" +
                       b + "')");
    EXPECT_EQ(Var("c1"), "1");
    EXPECT_EQ(Var("c2"), "0");  // keep: the existing target stays
    EXPECT_EQ(Var("r"), "1");
    EXPECT_EQ(Var("t"), "one");

    // A missing file or missing folder only stores 0 in the result variable and empties the text;
    // no message is expected.
    interp.RunSequence("!!ReadFile('r','t','" + Path("none") + "')!!WriteFile('w','" +
                       Path("no/dir/x") + "','x')");
    EXPECT_EQ(Var("r"), "0");
    EXPECT_EQ(Var("t"), "");
    EXPECT_EQ(Var("w"), "0");

    // The file holds 250005 bytes with a NUL at index 3. ReadFile keeps the first 250000 bytes and
    // turns the NUL into a blank, so t stays a whole text.
    std::string big(250005, 'x');
    big[3] = '\0';
    std::ofstream(Path("big.bin"), std::ios::binary) << big;
    interp.RunSequence("!!ReadFile('r','t','" + Path("big.bin") + "')");
    ASSERT_EQ(Var("t").size(), 250000u);
    EXPECT_EQ(Var("t")[3], ' ');

    // Section and key are matched without regard to case, and a missing key yields the given
    // default.
    interp.RunSequence("!!WriteSetting('v 1','" + ini + "','Sec','Key')!!ReadSetting('s1','" + ini +
                       "','sec','KEY')!!ReadSetting('s2','" + ini + "','Sec','Other','dflt')");
    EXPECT_EQ(Var("s1"), "v 1");
    EXPECT_EQ(Var("s2"), "dflt");
    EXPECT_TRUE(host.messages.empty());
    // Unlike WriteFile, a failed WriteSetting shows a message.
    interp.RunSequence("!!WriteSetting('v','" + Path("no/dir/s.ini") + "','S','K')");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("could not be written"), std::string::npos);
}

TEST_F(InterpreterTest, DialogsAndQuestions) {
    // Answers are taken in order: the first save dialog returns a path and the second is
    // cancelled.
    host.saveAnswers.push_back(std::string("/home/u/out.html"));
    host.saveAnswers.push_back(std::nullopt);
    interp.RunSequence("!!SaveDialog('ok','p','Save','/home/u','Page.HTML')");
    EXPECT_EQ(Var("ok"), "1");
    EXPECT_EQ(Var("p"), "/home/u/out.html");
    ASSERT_EQ(host.saveRequests.size(), 1u);
    // The default extension and filter come from the suggested name, with its case lowered:
    // "Page.HTML" gives "html" and the web page filter.
    EXPECT_EQ(host.saveRequests[0].defaultExt, "html");
    EXPECT_EQ(host.saveRequests[0].filter,
              "Web pages (*.htm;*.html)|*.htm;*.html|All files (*.*)|*");
    // '|' is removed from the description and the description is trimmed, leaving "My  data" with
    // two blanks. The cancelled dialog stores 0 and an empty path.
    interp.RunSequence("!!SaveDialogFilter('ok','p','T','/f','n',' My | data ','*.dat')");
    EXPECT_EQ(Var("ok"), "0");
    EXPECT_EQ(Var("p"), "");
    EXPECT_EQ(host.saveRequests[1].filter, "My  data|*.dat|All files (*.*)|*");
    EXPECT_EQ(host.saveRequests[1].defaultExt, "dat");

    host.answers.push_back(vm::platform::Answer::No);
    // The summed flags produce the buttons, icon and default button checked below, and the No
    // answer is stored as 7.
    interp.RunSequence("!!Ask('a','Sure?',4+32+256)");
    EXPECT_EQ(Var("a"), "7");
    const vm::platform::Message& m = host.messages.back();
    EXPECT_EQ(m.buttons, vm::platform::Buttons::YesNo);
    EXPECT_EQ(m.icon, vm::platform::Icon::Question);
    EXPECT_EQ(m.defaultButton, 2);
}

// The extension is lowered and kept whole, so htm, html and jpeg stay distinct; a name without an
// extension gets no default extension and only the all-files filter.
TEST(SaveFileType, LaterMatchesReplaceEarlierOnes) {
    EXPECT_EQ(SaveFileTypeFor("a.TXT").defaultExt, "txt");
    EXPECT_EQ(SaveFileTypeFor("a.htm").defaultExt, "htm");
    EXPECT_EQ(SaveFileTypeFor("a.html").defaultExt, "html");
    EXPECT_EQ(SaveFileTypeFor("photo.jpeg").defaultExt, "jpeg");
    EXPECT_EQ(SaveFileTypeFor("noext").defaultExt, "");
    EXPECT_EQ(SaveFileTypeFor("noext").filter, "All files (*.*)|*");
}

// Blanks around a "!!" action are trimmed. "!:" runs a script by name and "!@" by path. Any other
// text starts a program with variables expanded, and a blank action does nothing, not even a
// message.
TEST_F(InterpreterTest, ActionTexts) {
    WriteScript("start.scr", "Set('fromScript',1)\n");
    interp.RunAction("  !!Set('fromSeq',1)  ");
    interp.RunAction("!:start.scr");
    interp.RunAction("!@" + Path("start.scr"));
    interp.RunAction("viewer-helper [Title]");
    interp.RunAction("   ");
    EXPECT_EQ(Var("fromSeq"), "1");
    EXPECT_EQ(Var("fromScript"), "1");
    EXPECT_EQ(host.calls.back(), "Start viewer-helper Book");
    EXPECT_TRUE(host.messages.empty());

    // both markers: the second, expanded one wins
    context.Variables["where"] = dir.string();
    WriteScript("other.scr", "Set('second',1)\n");
    EXPECT_TRUE(interp.RunScriptFile("!:start.scr!@[where]/other.scr"));
    EXPECT_EQ(Var("second"), "1");
}

}  // namespace
}  // namespace bv::script
