/*
 * Runs the command language. RunAction uses the text's first two bytes to choose a sequence of
 * marked commands (RunSequence), a script file (RunScriptFile) or a program to start. Each command
 * text goes through Parse, which expands variables under a size bound and evaluates the arguments.
 * It then goes through Execute, which turns memory failures into errors, then ExecuteUnguarded,
 * which applies the run limits, event pumping and stop question, and finally RunBuiltin or a
 * plug-in. A script file becomes a ScriptProgram whose position the run loop advances before each
 * command, so While, Until, Call and Return steer the run by assigning position. Open blocks live
 * in a ControlStack, and the counters executed_, runStart_ and nextAsk_ are shared by all runs;
 * each run saves and restores the outer run's values.
 */
#include "bookviewer/script/interpreter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>

#include "bookviewer/script/language.h"
#include "bookviewer/script/plugin_host.h"
#include "bookviewer/script/variables.h"
#include "common/fileio.h"
#include "common/profile.h"
#include "common/text.h"

namespace bv::script {

namespace {

// Only these six ASCII bytes count as blanks for the Trim family, so bytes of 0x80 and above are
// never stripped.
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string TrimLeft(const std::string& s) {
    std::size_t b = 0;
    while (b < s.size() && IsWhite(s[b]))
        ++b;
    return s.substr(b);
}

std::string TrimRight(const std::string& s) {
    std::size_t e = s.size();
    while (e > 0 && IsWhite(s[e - 1]))
        --e;
    return s.substr(0, e);
}

std::string Trim(const std::string& s) {
    return TrimLeft(TrimRight(s));
}

// Only A to Z are lowered; every other byte, including the bytes of UTF-8 sequences, passes
// through unchanged.
std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Collapses the unspecified magnitude of std::string::compare to -1, 0 or 1 for Compare and
// CompareNoCase.
int Sign(int c) {
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// How a command is checked and when it runs.
struct CommandRule {
    std::string_view name;   // command name, case-sensitive
    int minArgs;             // fewest arguments
    int maxArgs;             // most arguments
    // RunBuiltin reads kinds at each argument position up to argc, so every entry holds one letter
    // per possible argument. Only N is checked; a V argument is the name of the variable that
    // store writes.
    std::string_view kinds;  // per position: V variable, T text, N number
    // True for the block commands. They must also run inside skipped blocks so that openings and
    // closings still pair up.
    bool control;            // runs also inside skipped blocks
    // Fails with an error when Execute has no ScriptProgram, as in a RunSequence run.
    bool scriptOnly;         // needs a script file
};

// Every name here also needs a branch in RunBuiltin; otherwise it reaches the final
// unknown-command failure there.
constexpr CommandRule kCommands[] = {
    {"If", 1, 1, "N", true, false},
    {"IfEqual", 2, 2, "TT", true, false},
    {"IfNotEqual", 2, 2, "TT", true, false},
    {"EndIf", 0, 0, "", true, false},
    {"Else", 0, 0, "", true, false},
    {"While", 1, 1, "N", true, true},
    {"EndWhile", 0, 0, "", true, true},
    {"Repeat", 0, 0, "", true, true},
    {"Until", 1, 1, "N", true, true},
    {"Call", 1, 1, "T", false, true},
    {"Return", 0, 0, "", false, true},
    {"Set", 2, 2, "VT", false, false},
    {"IsEqual", 3, 3, "VTT", false, false},
    {"IsEmpty", 2, 2, "VT", false, false},
    {"Find", 3, 4, "VTTN", false, false},
    {"Compare", 3, 3, "VTT", false, false},
    {"CompareNoCase", 3, 3, "VTT", false, false},
    {"Replace", 4, 4, "VTTT", false, false},
    {"Length", 2, 2, "VT", false, false},
    {"Upper", 2, 2, "VT", false, false},
    {"Lower", 2, 2, "VT", false, false},
    {"Trim", 2, 2, "VT", false, false},
    {"TrimRight", 2, 2, "VT", false, false},
    {"TrimLeft", 2, 2, "VT", false, false},
    {"Join", 3, 3, "VTT", false, false},
    {"ToMarkup", 2, 2, "VT", false, false},
    {"LastWord", 2, 2, "VT", false, false},
    {"WithoutLastWord", 2, 2, "VT", false, false},
    {"Left", 3, 3, "VTN", false, false},
    {"Right", 3, 3, "VTN", false, false},
    {"Middle", 3, 4, "VTNN", false, false},
    {"CharAt", 3, 3, "VTN", false, false},
    {"FileExists", 2, 2, "VT", false, false},
    {"CopyFile", 3, 4, "VTTN", false, false},
    {"SaveDialog", 5, 5, "VVTTT", false, false},
    {"SaveDialogFilter", 7, 7, "VVTTTTT", false, false},
    {"WriteFile", 3, 3, "VTT", false, false},
    {"ReadFile", 3, 3, "VVT", false, false},
    {"ReadSetting", 4, 5, "VTTTT", false, false},
    {"WriteSetting", 4, 4, "TTTT", false, false},
    {"Message", 1, 1, "T", false, false},
    {"Ask", 3, 3, "VTN", false, false},
    {"SystemText", 1, 1, "T", false, false},
    {"Beep", 0, 0, "", false, false},
    {"Stop", 0, 0, "", false, false},
    {"Close", 0, 0, "", false, false},
    {"Copy", 0, 0, "", false, false},
    {"SelectAll", 0, 0, "", false, false},
    {"TextSize", 1, 1, "N", false, false},
    {"Open", 1, 1, "T", false, false},
    {"Run", 1, 1, "T", false, false},
    {"RunMinimised", 1, 1, "T", false, false},
    {"RunMaximised", 1, 1, "T", false, false},
    {"Print", 0, 0, "", false, false},
    {"PrintSetup", 0, 0, "", false, false},
    {"Maximise", 0, 0, "", false, false},
    {"Minimise", 0, 0, "", false, false},
    {"Restore", 0, 0, "", false, false},
    {"PlaceWindow", 4, 4, "NNNN", false, false},
    {"ShowHtml", 1, 1, "T", false, false},
    {"Go", 1, 1, "T", false, false},
    {"About", 0, 0, "", false, false},
    {"Back", 0, 0, "", false, false},
    {"Forward", 0, 0, "", false, false},
    {"Home", 0, 0, "", false, false},
    {"Refresh", 0, 0, "", false, false},
    {"StopLoading", 0, 0, "", false, false},
    {"Index", 0, 0, "", false, false},
    {"Search", 0, 2, "TN", false, false},
};

// A linear search with an exact, case-sensitive match. Null sends ExecuteUnguarded on to the
// plug-ins.
const CommandRule* FindCommandRule(std::string_view name) {
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// A command text for a message: at most 200 bytes, so a huge literal is
// not echoed whole.
std::string ShortText(std::string_view text) {
    // For a 500-byte text, the result is its first 200 bytes followed by "... (500 bytes)".
    constexpr std::size_t kMost = 200;
    if (text.size() <= kMost) return std::string(text);
    return std::string(text.substr(0, kMost)) + "... (" + std::to_string(text.size()) +
           " bytes)";
}

// An empty message marks a failure that has already shown its own message box, as StartProgram and
// OpenTarget do.
ExecResult Fail(std::string message) {
    return {kExecError, std::move(message)};
}

// Copies source to target through a temporary file beside the target, so a
// failed copy never leaves half a file where the old one was.
bool CopyWholeFile(const std::string& source, const std::string& target, bool keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With keep set, an existing target is left alone and the copy reports failure. An error from
    // exists counts as no file.
    if (keep && fs::exists(target, ec)) return false;
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    // The temporary file sits in the target's folder, so the final rename does not have to cross
    // file systems.
    const std::string temp = target + ".bvcopy~";
    {
        // This inner scope closes out before the rename, so its buffered data is written first.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        char buffer[32768];
        // A final short read sets failbit, but gcount still holds the bytes read, so the tail is
        // written before the loop ends.
        while (in) {
            in.read(buffer, sizeof buffer);
            if (in.gcount() > 0) out.write(buffer, in.gcount());
            if (!out) break;
        }
        // bad() separates a read error from the normal end of file. Either failure removes the
        // partial temporary file.
        if (in.bad() || !out) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    // On POSIX, rename replaces an existing target in one step, so the target is either the old
    // file or the complete new one.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    ::chmod(target.c_str(), 0644);  // normal attributes
    return true;
}

// Maps a message-box style number (button set in the low four bits, icon in
// the next four, default button in bits 8 to 11) to a message.
vm::platform::Message StyledMessage(int style) {
    using vm::platform::Buttons;
    using vm::platform::Icon;
    // Example: style 0x124 gives YesNo buttons (4), the Question icon (0x20) and default button 2
    // (1 + 1). Unknown button or icon values fall back to Ok and no icon.
    vm::platform::Message m;
    switch (style & 0xF) {
        case 1:
            m.buttons = Buttons::OkCancel;
            break;
        case 2:
            m.buttons = Buttons::AbortRetryIgnore;
            break;
        case 3:
            m.buttons = Buttons::YesNoCancel;
            break;
        case 4:
            m.buttons = Buttons::YesNo;
            break;
        case 5:
            m.buttons = Buttons::RetryCancel;
            break;
        default:
            m.buttons = Buttons::Ok;
            break;
    }
    switch (style & 0xF0) {
        case 0x10:
            m.icon = Icon::Critical;
            break;
        case 0x20:
            m.icon = Icon::Question;
            break;
        case 0x30:
            m.icon = Icon::Exclamation;
            break;
        case 0x40:
            m.icon = Icon::Information;
            break;
        default:
            m.icon = Icon::None;
            break;
    }
    m.defaultButton = ((style >> 8) & 0xF) + 1;
    return m;
}

// Numbers the buttons for Ask: 1 Ok, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. Any other
// answer value reads as 2.
int ButtonNumber(vm::platform::Answer a) {
    using vm::platform::Answer;
    switch (a) {
        case Answer::Ok:
            return 1;
        case Answer::Cancel:
            return 2;
        case Answer::Abort:
            return 3;
        case Answer::Retry:
            return 4;
        case Answer::Ignore:
            return 5;
        case Answer::Yes:
            return 6;
        case Answer::No:
            return 7;
    }
    return 2;
}

// Keeps the view's "script running" flag set for one command.
class RunningFlag {
  public:
    // The destructor clears the flag on every path out of ExecuteUnguarded, early returns and
    // exceptions included. Copying is deleted, so the flag is cleared once per command.
    explicit RunningFlag(ScriptHost& host) : host_(host) { host_.SetScriptRunning(true); }
    ~RunningFlag() { host_.SetScriptRunning(false); }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

  private:
    ScriptHost& host_;
};

}  // namespace

// ----- ControlStack -----

bool ControlStack::Push(const ControlFrame& frame) {
    // Refuses a frame past kCapacity instead of growing. inactive_ is kept equal to the number of
    // stored frames whose active is 0.
    if (frames_.size() >= kCapacity) return false;
    frames_.push_back(frame);
    if (frame.active == 0) ++inactive_;
    return true;
}

ControlFrame ControlStack::Pop() {
    // Callers check Empty first.
    ControlFrame f = frames_.back();
    frames_.pop_back();
    if (f.active == 0) --inactive_;
    return f;
}

// ----- ScriptProgram -----

ScriptProgram ScriptProgram::Load(const std::string& path, const std::string& displayName) {
    std::error_code ec;
    std::ifstream in;
    // Only a regular file is opened, so a missing path and a folder both lead to the open failure
    // below.
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open() || !in) {
        ScriptProgram p;
        p.failed = true;
        p.error = "The script file cannot be opened: " + path;
        return p;
    }
    // The whole file is read as raw bytes, and FromText does the line splitting.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromText(bytes, displayName);
}

ScriptProgram ScriptProgram::FromText(const std::string& bytes, const std::string& displayName) {
    ScriptProgram p;
    // Starting with one empty line means a text without any newline still becomes one line.
    std::vector<std::string> lines(1);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Carriage returns are dropped so that CRLF files split like LF files. Other bytes below
        // 32, tabs included, are removed before trimming.
        if (c == '\r') continue;
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        if (c < 32) continue;
        lines.back().push_back(ch);
    }
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // index stays the zero-based physical line number, even across skipped lines. sourceLines
        // keeps it so that error messages can add 1.
        const std::string line = Trim(lines[index]);
        if (line.empty()) continue;
        if (line[0] == lang::kCommentMarker) continue;
        // A label marker alone on its line is ignored rather than rejected.
        if (line.size() == 1 && line[0] == lang::kLabelMarker) continue;
        if (line.size() >= 3 && line.compare(0, 3, lang::kLongCommentMarker) == 0) continue;
        if (line[0] == lang::kLabelMarker) {
            const std::string name = line.substr(1);
            // A label name must consist of ASCII letters and digits and must not start with a
            // digit. One bad label fails the whole load.
            bool valid = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
            for (char c : name)
                if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                    valid = false;
            if (!valid) {
                p.failed = true;
                p.error = "The label name '" + name + "' in line " + std::to_string(index + 1) +
                          " of the script " + displayName + " is not valid.";
                return p;
            }
            // A label points at the index the next command will get, which equals commands.size()
            // when no command follows. A repeated name is assigned again, so its last line wins.
            p.labels[name] = static_cast<int>(p.commands.size());
            continue;
        }
        p.commands.push_back(line);
        p.sourceLines.push_back(static_cast<int>(index));
    }
    return p;
}

// ----- file types of the Save dialog -----

SaveFileType SaveFileTypeFor(const std::string& fileName) {
    struct Type {
        std::string_view key;
        std::string_view filter;
        std::string_view ext;
    };
    static constexpr Type kTypes[] = {
        {".txt", "Text files (*.txt)|*.txt", "txt"},
        {".htm", "Web pages (*.htm;*.html)|*.htm;*.html", "htm"},
        {".html", "Web pages (*.htm;*.html)|*.htm;*.html", "html"},
        {".rtf", "Rich text files (*.rtf)|*.rtf", "rtf"},
        {".pdf", "PDF documents (*.pdf)|*.pdf", "pdf"},
        {".jpg", "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg", "jpg"},
        {".jpeg", "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg", "jpeg"},
        {".png", "PNG images (*.png)|*.png", "png"},
        {".gif", "GIF images (*.gif)|*.gif", "gif"},
        {".zip", "ZIP archives (*.zip)|*.zip", "zip"},
    };
    // Suffixes are compared on the lowered name, and the loop does not stop at a hit, so the last
    // matching row wins.
    const std::string lower = AsciiLower(fileName);
    SaveFileType t;
    for (const auto& type : kTypes) {
        if (lower.size() < type.key.size()) continue;
        if (lower.compare(lower.size() - type.key.size(), type.key.size(), type.key) != 0) continue;
        t.filter = std::string(type.filter);
        t.defaultExt = std::string(type.ext);
    }
    // Example: "Notes.TXT" yields "Text files (*.txt)|*.txt|All files (*.*)|*" with extension txt.
    // "data.bin" matches no row and yields only the all-files pair, with no extension.
    if (!t.filter.empty()) t.filter += "|";
    t.filter += "All files (*.*)|*";
    return t;
}

// ----- Interpreter -----

Interpreter::Interpreter(ProjectContext& context, ScriptHost& host, PluginHost* plugins)
    : context_(context), host_(host), plugins_(plugins), expander_(context, host, plugins) {
    // The lambda holds this, so it always expands through this object's own expander_. Parse wraps
    // it to catch overflow.
    expandFn_ = [this](const std::string& s) { return expander_.ExpandKeepingBlanks(s); };
}

ParseResult Interpreter::Parse(std::string_view commandText) {
    // The expander reports a text that would grow past its bound; the command
    // then fails instead of running with a cut argument.
    std::string overflow;
    // Each expansion is checked for overflow right after it runs, and only the first reason
    // reported is kept.
    ExpandFunction bounded = [&](const std::string& s) {
        std::string out = expandFn_(s);
        if (expander_.Overflowed() && overflow.empty()) overflow = expander_.OverflowReason();
        return out;
    };
    try {
        ParseResult r = ParseCommand(commandText, bounded, evaluator_);
        // A parse that succeeded with an overflowed argument is turned into a failure, so no
        // command runs with a shortened text.
        if (r.ok && !overflow.empty()) {
            r.ok = false;
            r.error = "The text is too long: " + overflow + ": " + ShortText(commandText);
        }
        return r;
    } catch (const std::bad_alloc&) {
        ParseResult r;
        r.ok = false;
        r.error = "There is not enough memory for the command: " + ShortText(commandText);
        return r;
    }
}

void Interpreter::Show(const std::string& text, vm::platform::Icon icon) {
    vm::platform::Message m;
    // The caption is the book title, or BookViewer when the title is empty. The button the user
    // pressed is ignored.
    m.caption = context_.Settings.Title.empty() ? "BookViewer" : context_.Settings.Title;
    m.text = text;
    m.icon = icon;
    host_.ShowMessage(m);
}

ExecResult Interpreter::StartProgram(const std::string& commandLine, ShowMode mode) {
    const int rc = host_.StartProgram(commandLine, mode);
    // Host codes above 31 mean success. Code 2, for example, shows "The program could not be
    // started:", the command line and "The program file was not found." Codes without a case get
    // no reason line.
    if (rc > 31) return {};
    std::string text = "The program could not be started:\n" + commandLine;
    switch (rc) {
        case 0:
            text += "\nThe system is out of memory or resources.";
            break;
        case 2:
            text += "\nThe program file was not found.";
            break;
        case 3:
            text += "\nThe path was not found.";
            break;
        case 11:
            text += "\nThe file is not a program.";
            break;
        default:
            break;
    }
    Show(text, vm::platform::Icon::Information);
    // The empty message keeps RunSequence from showing a second box, while RunScriptFile still
    // reports the line number.
    return Fail("");
}

ExecResult Interpreter::OpenTarget(const std::string& target) {
    const int rc = host_.ShellOpen(target);
    // Success needs a code above 32. Code 31, for example, shows "The document could not be
    // opened. - No program is associated with this kind of file."
    if (rc > 32) return {};
    std::string text = "The document could not be opened.";
    const char* why = nullptr;
    switch (rc) {
        case 0:
            why = "The system is out of memory or resources.";
            break;
        case 2:
            why = "The file was not found.";
            break;
        case 3:
            why = "The path was not found.";
            break;
        case 5:
            why = "Access was denied.";
            break;
        case 8:
            why = "There is not enough memory.";
            break;
        case 11:
            why = "The file is not valid.";
            break;
        case 26:
            why = "A sharing violation occurred.";
            break;
        case 27:
            why = "The file association is incomplete.";
            break;
        case 28:
            why = "The request timed out.";
            break;
        case 29:
            why = "The request failed.";
            break;
        case 30:
            why = "Another request is being processed.";
            break;
        case 31:
            why = "No program is associated with this kind of file.";
            break;
        case 32:
            why = "A library the handler needs was not found.";
            break;
        default:
            break;
    }
    if (why) text += std::string(" - ") + why;
    Show(text, vm::platform::Icon::Exclamation);
    return Fail("");
}

ExecResult Interpreter::Execute(const CommandCall& call, ControlStack& stack,
                                ScriptProgram* program) {
    // A command that runs out of memory fails like any other: the run ends
    // with a message and the viewer goes on.
    try {
        // Memory exhaustion or a length_error from any text operation ends only this command, with
        // a message; the caller sees a normal kExecError.
        return ExecuteUnguarded(call, stack, program);
    } catch (const std::bad_alloc&) {
        return Fail("There is not enough memory for the command: " + ShortText(call.text));
    } catch (const std::length_error&) {
        return Fail("A text of the command grew too long: " + ShortText(call.text));
    }
}

ExecResult Interpreter::ExecuteUnguarded(const CommandCall& call, ControlStack& stack,
                                         ScriptProgram* program) {
    // A text that is nothing but the command marker is a no-op. It is not counted, does not touch
    // the running flag and cannot trip a limit.
    if (call.text == lang::kCommandMarker) return {};
    RunningFlag running(host_);
    // executed_ counts across all runs, while inRun is relative to runStart_, which RunSequence
    // and RunScriptFile set. With a limit of 2000, the 2001st command of a run fails.
    ++executed_;
    const long inRun = executed_ - runStart_;
    if (commandLimit_ > 0 && inRun > commandLimit_)
        return Fail("The run was stopped after " + std::to_string(commandLimit_) + " commands.");
    // The window's events are processed between commands, so a long loop
    // never freezes it; after each budget the reader decides whether to go on.
    if (guard_.pump && guard_.pumpEvery > 0 && inRun % guard_.pumpEvery == 0 && !guard_.pump())
        return {kExecStop, {}};
    // nextAsk_ at 0 means no ask point is set yet in this run. With a budget of 10000, the reader
    // is asked at commands 10000, 20000 and so on, and a true answer ends the run with kExecStop
    // and no message.
    if (guard_.askStop && guard_.budget > 0) {
        if (nextAsk_ <= 0) nextAsk_ = guard_.budget;
        if (inRun >= nextAsk_) {
            nextAsk_ = inRun + guard_.budget;
            if (guard_.askStop(inRun)) return {kExecStop, {}};
        }
    }

    // The name loses a leading command marker and its surrounding blanks before lookup, so
    // builtins and plug-ins both see the bare name.
    std::string name = call.name;
    if (name.compare(0, lang::kCommandMarker.size(), lang::kCommandMarker) == 0)
        name.erase(0, lang::kCommandMarker.size());
    name = Trim(name);
    // Taken before the command runs, so a block command judges the state of the blocks around it.
    const bool allActive = stack.AllActive();

    bool known = false;
    ExecResult r = RunBuiltin(name, call, stack, program, allActive, &known);
    if (known) return r;
    // An unknown name inside a skipped block is ignored, so plug-in commands there neither run nor
    // fail.
    if (!allActive) return {};
    if (plugins_) {
        // The plug-in receives the cleaned name together with the original values and text.
        PluginCommandResult p = plugins_->TryCommand(CommandCall{name, call.values, call.text});
        if (p.handled) return {p.code, p.error};
    }
    return Fail("Unknown command: " + call.text);
}

ExecResult Interpreter::RunBuiltin(const std::string& name, const CommandCall& call,
                                   ControlStack& stack, ScriptProgram* program, bool allActive,
                                   bool* known) {
    const CommandRule* rule = FindCommandRule(name);
    *known = rule != nullptr;
    if (!rule) return {};
    // Non-control commands in a skipped block return here, before any argument check.
    if (!rule->control && !allActive) return {};

    const auto& v = call.values;
    const int argc = static_cast<int>(v.size());
    if (argc < rule->minArgs || argc > rule->maxArgs)
        return Fail("Wrong number of arguments: " + call.text);
    // Only N positions are type-checked; a T or V argument accepts any value through AsText.
    for (int i = 0; i < argc; ++i)
        if (rule->kinds[static_cast<std::size_t>(i)] == 'N' && v[i].kind != ScriptValue::kNumber)
            return Fail("Argument " + std::to_string(i + 1) + " must be a number: " + call.text);
    if (rule->scriptOnly && !program)
        return Fail(name + " can only be used in a script file: " + call.text);

    auto T = [&](int i) { return v[static_cast<std::size_t>(i)].AsText(); };
    auto N = [&](int i) { return v[static_cast<std::size_t>(i)].AsNumber(); };
    // store writes value into the variable named by argument i. SetVariable returns an empty text
    // on success and otherwise a reason, which becomes the command's error.
    auto store = [&](int i, std::string value, ExecResult* out) {
        const std::string refusal = SetVariable(context_, T(i), std::move(value));
        if (refusal.empty()) return true;
        *out = Fail("Cannot store the result of " + name + ": " + refusal);
        return false;
    };
    auto storeResult = [&](std::string value) {
        ExecResult out;
        store(0, std::move(value), &out);
        return out;
    };
    // push records whether the block's body runs and, for loops and calls, the position to go back
    // to.
    auto push = [&](int kind, bool active, int saved) {
        ControlFrame f;
        f.kind = kind;
        f.active = active ? 1 : 0;
        f.saved = saved;
        if (!stack.Push(f)) return Fail("Too many open blocks (at most 1000): " + call.text);
        return ExecResult{};
    };
    auto popExpect = [&](int kind, ControlFrame* frame) -> ExecResult {
        if (stack.Empty()) return Fail("There is no open block to close: " + call.text);
        // The top frame must be of the kind this closer expects. Its kind number names the open
        // block through kOpeners, clamped so that the index stays inside that array.
        if (stack.Top().kind != kind) {
            static const char* const kOpeners[] = {"", "If", "Call", "While", "Repeat"};
            return Fail(name + " does not close the open " +
                        kOpeners[std::clamp(stack.Top().kind, 0, 4)] + " block: " + call.text);
        }
        *frame = stack.Pop();
        return {};
    };
    // The run loop has already advanced position, so position - 1 is this command's own index.
    // While and Repeat save it, so a jump back re-runs the opening line itself.
    const int here = program ? program->position - 1 : 0;

    // --- control commands ---
    if (name == "If") return push(ControlFrame::kCondition, N(0) != 0, 0);
    // IfEqual and IfNotEqual compare the expanded texts byte for byte.
    if (name == "IfEqual") return push(ControlFrame::kCondition, T(0) == T(1), 0);
    if (name == "IfNotEqual") return push(ControlFrame::kCondition, T(0) != T(1), 0);
    if (name == "EndIf") {
        ControlFrame f;
        return popExpect(ControlFrame::kCondition, &f);
    }
    if (name == "Else") {
        ControlFrame f;
        ExecResult r = popExpect(ControlFrame::kCondition, &f);
        if (r.code) return r;
        // Else reopens the same If frame with its activity flipped. The Push cannot fail, because
        // a frame was just popped.
        f.active = f.active ? 0 : 1;
        stack.Push(f);
        return {};
    }
    // A loop opened inside a skipped block is pushed inactive, so its end
    // never jumps back: skipped loops run their closing line once and go on.
    if (name == "While") return push(ControlFrame::kWhile, allActive && N(0) != 0, here);
    // Jumping to the saved While line evaluates its condition again and pushes a fresh frame. When
    // the condition is false, that frame is inactive, the body is skipped and this EndWhile falls
    // through.
    if (name == "EndWhile") {
        ControlFrame f;
        ExecResult r = popExpect(ControlFrame::kWhile, &f);
        if (r.code) return r;
        if (f.active) program->position = f.saved;
        return {};
    }
    // A Repeat body always runs at least once when the surrounding blocks are active.
    if (name == "Repeat") return push(ControlFrame::kRepeat, allActive, here);
    if (name == "Until") {
        ControlFrame f;
        ExecResult r = popExpect(ControlFrame::kRepeat, &f);
        if (r.code) return r;
        // Until loops back while its condition is 0. The jump to the Repeat line pushes a new
        // frame, so the loop ends once the number is nonzero.
        if (f.active && N(0) == 0) program->position = f.saved;
        return {};
    }

    // --- subroutines ---
    if (name == "Call") {
        // Labels are looked up by their exact text.
        const auto it = program->labels.find(T(0));
        if (it == program->labels.end())
            return Fail("The label '" + T(0) + "' does not exist: " + call.text);
        // The frame saves position, which already points past the Call, so Return resumes on the
        // next line.
        ExecResult r = push(ControlFrame::kSubroutine, true, program->position);
        if (r.code) return r;
        program->position = it->second;
        return {};
    }
    if (name == "Return") {
        // Return pops every frame above the nearest subroutine frame, closing any If or loop still
        // open inside the subroutine. With no Call frame on the stack, it fails.
        while (!stack.Empty()) {
            const ControlFrame f = stack.Pop();
            if (f.kind == ControlFrame::kSubroutine) {
                program->position = f.saved;
                return {};
            }
        }
        return Fail("There is no open block to close: " + call.text);
    }

    // --- texts ---
    if (name == "Set") return storeResult(T(1));
    if (name == "IsEqual") return storeResult(YesNo(T(1) == T(2)));
    if (name == "IsEmpty") return storeResult(YesNo(T(1).empty()));
    if (name == "Find") {
        const std::string text = T(1), part = T(2);
        // Positions are 1-based. start defaults to 1, values below 1 count as 1, and the result is
        // 0 when nothing is found. Find of "c" in "abcabc" from 4 gives 6.
        long start = argc > 3 ? N(3) : 1;
        if (start < 1) start = 1;
        long pos = 0;
        // start is at least 1 here, so start - 1 is not negative. A start beyond the end plus one
        // finds nothing.
        if (static_cast<std::size_t>(start - 1) <= text.size()) {
            const auto hit = text.find(part, static_cast<std::size_t>(start - 1));
            if (hit != std::string::npos) pos = static_cast<long>(hit) + 1;
        }
        return storeResult(std::to_string(pos));
    }
    if (name == "Compare") return storeResult(std::to_string(Sign(T(1).compare(T(2)))));
    if (name == "CompareNoCase")
        return storeResult(std::to_string(Sign(AsciiLower(T(1)).compare(AsciiLower(T(2))))));
    if (name == "Replace") {
        const std::string text = T(1), old = T(2), with = T(3);
        // An empty search text would match everywhere, so the text is stored unchanged.
        if (old.empty()) return storeResult(text);
        if (with.size() > old.size()) {
            // The result's size is known from the number of matches: one too
            // long for a variable is refused before it is built.
            std::size_t count = 0;
            for (std::size_t at = text.find(old); at != std::string::npos;
                 at = text.find(old, at + old.size()))
                ++count;
            const std::size_t growth = with.size() - old.size();
            // This is the size limit rewritten as count > (max - size) / growth, so the product is
            // never formed. The text.size() <= kMaxVariableSize test keeps the subtraction from
            // wrapping. For example, a 100-byte text where "a" becomes "abc" is refused when count
            // > (max - 100) / 2.
            if (count > 0 && text.size() <= kMaxVariableSize &&
                count > (kMaxVariableSize - text.size()) / growth)
                return Fail("Cannot store the result of Replace: it would be longer than " +
                            std::to_string(kMaxVariableSize) + " bytes: " + ShortText(call.text));
        }
        return storeResult(vm::text::ReplaceAll(text, old, with));
    }
    if (name == "Length") return storeResult(std::to_string(T(1).size()));
    if (name == "Upper") return storeResult(AsciiUpper(T(1)));
    if (name == "Lower") return storeResult(AsciiLower(T(1)));
    if (name == "Trim") return storeResult(Trim(T(1)));
    if (name == "TrimRight") return storeResult(TrimRight(T(1)));
    if (name == "TrimLeft") return storeResult(TrimLeft(T(1)));
    // Join concatenates, then strips only leading blanks: Join of "  a" and "b " gives "ab ".
    if (name == "Join") return storeResult(TrimLeft(T(1) + T(2)));
    if (name == "ToMarkup") return storeResult(ToMarkup(T(1)));
    if (name == "LastWord") {
        // Trailing blanks are dropped first, so "one two  " gives "two". A text without a blank is
        // returned whole.
        const std::string t = TrimRight(T(1));
        const auto blank = t.rfind(' ');
        return storeResult(blank == std::string::npos ? t : t.substr(blank + 1));
    }
    if (name == "WithoutLastWord") {
        // Only leading blanks are dropped. "a b c" gives "a b", and "a b " cuts at its trailing
        // blank, which also gives "a b".
        const std::string t = TrimLeft(T(1));
        const auto blank = t.rfind(' ');
        return storeResult(blank == std::string::npos ? t : t.substr(0, blank));
    }
    if (name == "Left" || name == "Right") {
        const std::string t = T(1);
        const long n = N(2);
        // Counts below 1 give an empty text, and counts past the end give the whole text. Right of
        // "hello" with 3 gives "llo".
        if (n < 1) return storeResult("");
        if (static_cast<std::size_t>(n) >= t.size()) return storeResult(t);
        return storeResult(name == "Left" ? t.substr(0, static_cast<std::size_t>(n))
                                          : t.substr(t.size() - static_cast<std::size_t>(n)));
    }
    if (name == "Middle") {
        const std::string t = T(1);
        long start = N(2);
        // start is 1-based and raised to 1 when lower. Middle of "hello" from 2 for 3 gives "ell",
        // and substr cuts a count that runs past the end.
        if (start < 1) start = 1;
        if (static_cast<std::size_t>(start) > t.size()) return storeResult("");
        std::string rest = t.substr(static_cast<std::size_t>(start - 1));
        if (argc > 3) {
            const long count = N(3);
            if (count < 1) return storeResult("");
            rest = rest.substr(0, static_cast<std::size_t>(count));
        }
        return storeResult(rest);
    }
    if (name == "CharAt") {
        const std::string t = T(1);
        const long pos = N(2);
        // Out-of-range positions give an empty text rather than an error.
        if (pos < 1 || static_cast<std::size_t>(pos) > t.size()) return storeResult("");
        return storeResult(t.substr(static_cast<std::size_t>(pos - 1), 1));
    }

    // --- files and settings ---
    if (name == "FileExists") {
        const std::string path = T(1);
        std::error_code ec;
        // An empty path is reported as existing, and errors from exists count as absent.
        return storeResult(YesNo(path.empty() || std::filesystem::exists(path, ec)));
    }
    if (name == "CopyFile")
        return storeResult(YesNo(CopyWholeFile(T(1), T(2), argc > 3 && N(3) != 0)));
    if (name == "SaveDialog" || name == "SaveDialogFilter") {
        SaveDialogRequest req;
        // Arguments 0 and 1 name the variables for the success flag and the chosen path; arguments
        // 2 to 4 are the title, folder and proposed name.
        req.title = T(2);
        req.folder = T(3);
        req.fileName = T(4);
        if (name == "SaveDialog") {
            SaveFileType type = SaveFileTypeFor(req.fileName);
            req.filter = type.filter;
            req.defaultExt = type.defaultExt;
        } else {
            auto clean = [](std::string s) {
                // '|' separates filter fields, so it is removed from the caller's description and
                // pattern before they are joined.
                s.erase(std::remove(s.begin(), s.end(), '|'), s.end());
                return Trim(s);
            };
            const std::string description = clean(T(5)), pattern = clean(T(6));
            req.filter = description + "|" + pattern + "|All files (*.*)|*";
            // A pattern like "*.csv" gives the default extension csv; any other pattern is used
            // whole.
            req.defaultExt = pattern.rfind("*.", 0) == 0 ? pattern.substr(2) : pattern;
        }
        const std::optional<std::string> chosen = host_.SaveDialog(req);
        ExecResult out;
        // The flag is stored first, and if that fails the path variable is left untouched. A
        // cancelled dialog stores an empty path.
        if (!store(0, YesNo(chosen.has_value()), &out)) return out;
        store(1, chosen.value_or(""), &out);
        return out;
    }
    if (name == "WriteFile")
        return storeResult(YesNo(vm::fileio::WriteFileAtomic(T(1), T(2)).empty()));
    if (name == "ReadFile") {
        std::string text;
        bool ok = false;
        std::ifstream in(T(2), std::ios::binary);
        std::error_code ec;
        if (in && !std::filesystem::is_directory(T(2), ec)) {
            // At most 250000 bytes are read. A longer file is cut there, and the flag still
            // reports success.
            text.resize(250000);
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            // A short read sets only failbit, so ok stays true; a read error clears the text.
            ok = !in.bad();
            if (!ok) text.clear();
            // NUL bytes become blanks before the text is stored.
            std::replace(text.begin(), text.end(), '\0', ' ');
        }
        ExecResult out;
        if (!store(0, YesNo(ok), &out)) return out;
        store(1, text, &out);
        return out;
    }
    // The fifth argument is the default, empty when absent. The value is read with a bound of
    // 32000 bytes.
    if (name == "ReadSetting")
        return storeResult(vm::profile::GetString(T(1), T(2), T(3), argc > 4 ? T(4) : "", 32000,
                                                  vm::profile::Unit::Bytes));
    if (name == "WriteSetting") {
        if (!vm::profile::WriteString(T(1), T(2), std::string_view(T(3)), std::string_view(T(0))))
            return Fail("The setting could not be written to " + T(1) + ": " + call.text);
        return {};
    }

    // --- messages ---
    if (name == "Message") {
        Show(T(0), vm::platform::Icon::Information);
        return {};
    }
    if (name == "Ask") {
        // The third argument is the StyledMessage style number. The stored result is the pressed
        // button as a number from 1 to 7.
        vm::platform::Message m = StyledMessage(N(2));
        m.caption = context_.Settings.Title.empty() ? "BookViewer" : context_.Settings.Title;
        m.text = T(1);
        return storeResult(std::to_string(ButtonNumber(host_.ShowMessage(m))));
    }
    if (name == "SystemText") {
        host_.DebugOutput(T(0));
        return {};
    }
    if (name == "Beep") {
        host_.Beep();
        return {};
    }
    // Stop and Close end the run with kExecStop, which shows no message.
    if (name == "Stop") return {kExecStop, ""};
    if (name == "Close") {
        host_.CloseMainWindow();
        return {kExecStop, ""};
    }

    // --- browser and window ---
    if (name == "Copy") return host_.Copy(), ExecResult{};
    if (name == "SelectAll") return host_.SelectAll(), ExecResult{};
    if (name == "TextSize") {
        // Script sizes 1 to 5 map to host zoom levels 0 to 4.
        const int level = N(0);
        if (level < 1 || level > 5)
            return Fail("The text size " + std::to_string(level) +
                        " is not one of 1 to 5: " + call.text);
        host_.SetZoom(level - 1);
        return {};
    }
    if (name == "Open") return OpenTarget(T(0));
    if (name == "Run") return StartProgram(T(0), ShowMode::Normal);
    if (name == "RunMinimised") return StartProgram(T(0), ShowMode::Minimised);
    if (name == "RunMaximised") return StartProgram(T(0), ShowMode::Maximised);
    if (name == "Print") return host_.Print(), ExecResult{};
    if (name == "PrintSetup") return host_.PrintSetup(), ExecResult{};
    if (name == "Maximise") return host_.Maximise(), ExecResult{};
    if (name == "Minimise") return host_.Minimise(), ExecResult{};
    if (name == "Restore") return host_.Restore(), ExecResult{};
    if (name == "PlaceWindow") return host_.PlaceWindow(N(0), N(1), N(2), N(3)), ExecResult{};
    if (name == "ShowHtml") {
        host_.Navigate(host_.WriteHtmlPage(T(0)));
        return {};
    }
    if (name == "Go") {
        // An outside address goes to Navigate unchanged. Any other address is joined to the
        // extraction folder, so with FakeHost's default folder page2.htm becomes
        // /tmp/book/page2.htm.
        const std::string address = T(0);
        host_.Navigate(host_.IsOutsideAddress(address) ? address
                                                       : host_.ExtractionFolder() + address);
        return {};
    }
    if (name == "About") return host_.ShowAbout(), ExecResult{};
    if (name == "Back") return host_.Back(), ExecResult{};
    if (name == "Forward") return host_.Forward(), ExecResult{};
    if (name == "Home") return host_.GoHome(), ExecResult{};
    if (name == "Refresh") return host_.Refresh(), ExecResult{};
    if (name == "StopLoading") return host_.StopLoading(), ExecResult{};
    if (name == "Index") {
        const bool listed = std::any_of(context_.Pages.begin(), context_.Pages.end(),
                                        [](const PageEntry& p) { return p.Listed != 0; });
        // IndexPageMode 1, or a book with no listed page, means there is no index.
        if (context_.Settings.IndexPageMode == 1 || !listed)
            return Fail("This book has no index: " + call.text);
        host_.ShowIndex();
        return {};
    }
    if (name == "Search") {
        if (argc == 0) {
            const bool searchable =
                std::any_of(context_.Pages.begin(), context_.Pages.end(),
                            [](const PageEntry& p) { return p.Searchable != 0; });
            if (!searchable) return Fail("This book has no searchable pages: " + call.text);
            host_.ShowSearchDialog();
            return {};
        }
        // With a query, the results page is written and shown directly. A nonzero second argument
        // makes the search case-sensitive.
        host_.Navigate(host_.WriteSearchResults(T(0), argc > 1 && N(1) != 0));
        return {};
    }
    return Fail("Unknown command: " + call.text);  // a table entry without a handler
}

bool Interpreter::RunSequence(const std::string& text) {
    // Text before the first marker is ignored. Without any marker nothing runs, and false reports
    // that.
    const auto first = text.find(lang::kCommandMarker);
    if (first == std::string::npos) return false;
    if (plugins_) plugins_->BeginRun();
    ControlStack stack;
    lastRun_ = kExecOk;
    // A run can start inside the pumped events of another run, so the outer counters are saved
    // here and restored at the end.
    const long outerStart = runStart_, outerAsk = nextAsk_;
    runStart_ = executed_;
    nextAsk_ = 0;
    std::string_view rest = std::string_view(text).substr(first);
    while (!rest.empty()) {
        // Searching from 1 skips this part's own marker, so each part runs from one marker up to
        // the next.
        const auto next = rest.find(lang::kCommandMarker, 1);
        const std::string_view part = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
        ParseResult parsed = Parse(part);
        if (!parsed.ok) {
            Show(parsed.error, vm::platform::Icon::Exclamation);
            lastRun_ = kExecError;
            break;
        }
        // No ScriptProgram is passed, so script-only commands fail, and blocks still open at the
        // end are dropped with the stack.
        const ExecResult r = Execute(parsed.call, stack, nullptr);
        if (r.code == kExecError) {
            // Run and Open failures have shown their own message already.
            if (!r.error.empty()) Show(r.error, vm::platform::Icon::Exclamation);
            lastRun_ = kExecError;
            break;
        }
        if (r.code == kExecStop) {
            lastRun_ = kExecStop;
            break;
        }
    }
    if (plugins_) plugins_->EndRun();
    // A run started while events were pumped ends here; the outer one goes on
    // with its own count.
    runStart_ = outerStart;
    nextAsk_ = outerAsk;
    return true;
}

bool Interpreter::RunScriptFile(const std::string& text) {
    // The second marker wins when both appear, and its path is expanded through the variables. A
    // first-marker path is taken literally, relative to the extraction folder.
    const auto one = text.find(lang::kScriptMarkerOne);
    const auto two = text.find(lang::kScriptMarkerTwo);
    std::string path, display;
    if (two != std::string::npos) {
        path = expander_.Expand(text.substr(two + lang::kScriptMarkerTwo.size()));
        display = path;
    } else if (one != std::string::npos) {
        display = text.substr(one + lang::kScriptMarkerOne.size());
        path = host_.ExtractionFolder() + display;
    } else {
        return false;
    }
    ScriptProgram program = ScriptProgram::Load(path, display);
    if (program.failed) {
        Show(program.error, vm::platform::Icon::Exclamation);
        lastRun_ = kExecError;
        // Returning true still means the text was a script reference, even though the load failed.
        return true;
    }
    if (plugins_) plugins_->BeginRun();
    ControlStack stack;
    lastRun_ = kExecOk;
    const long outerStart = runStart_, outerAsk = nextAsk_;
    runStart_ = executed_;
    nextAsk_ = 0;
    while (program.position >= 0 &&
           static_cast<std::size_t>(program.position) < program.commands.size()) {
        // position moves past the command before it runs, so a control command that assigns
        // position chooses the next line.
        const std::size_t index = static_cast<std::size_t>(program.position++);
        ParseResult parsed = Parse(program.commands[index]);
        ExecResult r;
        if (!parsed.ok)
            r = Fail(parsed.error);
        else
            r = Execute(parsed.call, stack, &program);
        if (r.code == kExecError) {
            std::string m = "Error in line " + std::to_string(program.sourceLines[index] + 1) +
                            " of the script " + display;
            m += r.error.empty() ? "." : ":\n" + r.error;
            Show(m, vm::platform::Icon::Exclamation);
            lastRun_ = kExecError;
            break;
        }
        if (r.code == kExecStop) {
            lastRun_ = kExecStop;
            break;
        }
    }
    if (plugins_) plugins_->EndRun();
    // A run started while events were pumped ends here; the outer one goes on
    // with its own count.
    runStart_ = outerStart;
    nextAsk_ = outerAsk;
    return true;
}

void Interpreter::RunAction(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return;
    // Padding with kActionFiller before cutting to two bytes lets a one-byte text be compared with
    // the two-byte markers.
    std::string head = t + std::string(2, lang::kActionFiller);
    head.resize(2);
    if (head == lang::kCommandMarker) {
        RunSequence(t);
    } else if (head != lang::kScriptMarkerOne && head != lang::kScriptMarkerTwo) {
        // Anything that is neither a sequence nor a script reference is expanded and started as a
        // program, and lastRun_ takes the code of that start.
        lastRun_ = StartProgram(expander_.Expand(t), ShowMode::Normal).code;
    } else {
        RunScriptFile(t);
    }
}

}  // namespace bv::script
