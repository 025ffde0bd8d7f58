#pragma once
// The command interpreter: executing parsed commands with their control flow
// (conditions, loops, subroutines), command sequences in link addresses,
// script files and action texts.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/script/expander.h"
#include "bookviewer/script/expression.h"
#include "bookviewer/script/host.h"
#include "bookviewer/script/parser.h"
#include "bookviewer/script/script_value.h"

namespace bv::script {

class PluginHost;

// Interpreter results.
enum ExecCode : int {
    kExecOk = 0,     // success
    kExecError = 1,  // error; the text may be empty
    kExecStop = 2,   // the run ends without a message
};

// What one command did.
struct ExecResult {
    int code = kExecOk;  // an ExecCode
    std::string error;   // message for kExecError
};

// One open block on the control stack.
struct ControlFrame {
    // Kinds of frames.
    enum Kind : int { kCondition = 1, kSubroutine = 2, kWhile = 3, kRepeat = 4 };
    int kind = kCondition;  // one of Kind
    int active = 0;         // non-zero when the commands under this frame run
    int saved = 0;          // command index to return or loop to
    int spareA = 0;         // unused, always 0
    int spareB = 0;         // unused, always 0
    std::string spareText;  // unused, always empty
};

// The open blocks of one sequence or script run (at most 1000).
class ControlStack {
  public:
    static constexpr std::size_t kCapacity = 1000;  // most frames at a time

    // Pushes a frame; false when the stack is full.
    bool Push(const ControlFrame& frame);
    // True when every frame is active (an empty stack is all active).
    bool AllActive() const { return inactive_ == 0; }
    // True when no frame is open.
    bool Empty() const { return frames_.empty(); }
    // Number of open frames.
    std::size_t Size() const { return frames_.size(); }
    // The top frame (the stack must not be empty).
    const ControlFrame& Top() const { return frames_.back(); }
    // Removes and returns the top frame (the stack must not be empty).
    ControlFrame Pop();

  private:
    std::vector<ControlFrame> frames_;
    std::size_t inactive_ = 0;
};

// A loaded script file.
struct ScriptProgram {
    bool failed = false;                // the load failed
    std::string error;                  // why
    std::vector<std::string> commands;  // command lines in order
    std::vector<int> sourceLines;       // 0-based file line of each command
    std::map<std::string, int> labels;  // label name to index of the next command
    int position = 0;                   // index of the next command to run

    // Reads and splits a script file; displayName names it in messages.
    static ScriptProgram Load(const std::string& path, const std::string& displayName);
    // Splits script text already in memory.
    static ScriptProgram FromText(const std::string& text, const std::string& displayName);
};

// Runs commands for one book in one viewer.
class Interpreter {
  public:
    // An interpreter over the book, the viewer and the (optional) plug-ins.
    Interpreter(ProjectContext& context, ScriptHost& host, PluginHost* plugins = nullptr);

    // Parses a command text with this interpreter's variables.
    ParseResult Parse(std::string_view commandText);
    // Runs one parsed command against the stack and the program (null outside scripts).
    ExecResult Execute(const CommandCall& call, ControlStack& stack, ScriptProgram* program);

    // Runs the command sequence in text; false when it holds no command marker.
    bool RunSequence(const std::string& text);
    // Runs the script file text names; false when it holds no script marker.
    bool RunScriptFile(const std::string& text);
    // Runs an action text: a sequence, a script reference or a program command line.
    void RunAction(const std::string& text);

    // Result of the last RunSequence or RunScriptFile (kExecError also for a load failure).
    int LastRunResult() const { return lastRun_; }
    // Ends a run with an error once it has executed this many commands (0: no limit).
    void SetCommandLimit(long limit) { commandLimit_ = limit; }
    // Number of commands executed so far.
    long CommandsExecuted() const { return executed_; }

    // What keeps the viewer responsive while a long script runs.
    struct RunGuard {
        // Commands between two calls of pump.
        long pumpEvery = 256;
        // Processes the window's pending events; false ends the run at once
        // without a message (the window is closing).
        std::function<bool()> pump;
        // Commands one run may execute before the reader is asked, and again
        // after each further budget.
        long budget = 1000000;
        // Asks the reader whether to stop the script, given the commands the
        // run has executed; true ends the run without a further message.
        std::function<bool(long)> askStop;
    };
    // Installs the guard for every later run (an empty one turns it off).
    void SetRunGuard(RunGuard guard) { guard_ = std::move(guard); }

    // The text expander used for arguments and script paths.
    TextExpander& Expander() { return expander_; }
    // The expression evaluator used for arguments.
    ExpressionEvaluator& Evaluator() { return evaluator_; }

  private:
    ExecResult ExecuteUnguarded(const CommandCall& call, ControlStack& stack,
                                ScriptProgram* program);
    ExecResult RunBuiltin(const std::string& name, const CommandCall& call, ControlStack& stack,
                          ScriptProgram* program, bool allActive, bool* known);
    void Show(const std::string& text, vm::platform::Icon icon);
    ExecResult StartProgram(const std::string& commandLine, ShowMode mode);
    ExecResult OpenTarget(const std::string& target);

    ProjectContext& context_;
    ScriptHost& host_;
    PluginHost* plugins_;
    TextExpander expander_;
    ExpressionEvaluator evaluator_;
    ExpandFunction expandFn_;
    int lastRun_ = kExecOk;
    long commandLimit_ = 0;
    long executed_ = 0;
    long runStart_ = 0;
    RunGuard guard_;
    long nextAsk_ = 0;  // command count of this run at which the reader is asked
};

// File type filter and default extension the Save dialog uses for a file name.
struct SaveFileType {
    std::string filter;      // "Description|pattern" pairs, the all-files filter last
    std::string defaultExt;  // extension without dot, or ""
};
// Chooses the Save dialog's filter from the name's extension.
SaveFileType SaveFileTypeFor(const std::string& fileName);

}  // namespace bv::script
