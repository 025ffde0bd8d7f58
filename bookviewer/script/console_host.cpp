/*
 * Runs a book's script with no window: each viewer request is printed to the output stream, and
 * any answer is read from the input stream one line at a time through ReadLine. Only ShowMessage
 * and SaveDialog wait for input. The navigation, window and page commands print a "-> ..." line
 * and return, and Navigate keeps the address so that CurrentUrl can report it. StartProgram and
 * ShellOpen reach SpawnCommandLine only when ConsoleOptions allow it. SpawnCommandLine splits the
 * text with SplitCommandLine, starts the program through posix_spawnp without a shell, and turns
 * the outcome into a start code where anything above 32 means started.
 */
#include "bookviewer/script/console_host.h"

#include "bookviewer/script/language.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iostream>

#include "common/fileio.h"

// The process environment, handed unchanged to every spawned program.
extern char** environ;

namespace bv::script {

namespace {

// Lowercases ASCII letters only and leaves other bytes as they are, so a reply matches an answer
// name in any case.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Display names of answers, which are also what a user may type. Within each button set offered
// together, the first letters differ, so a one-letter reply names a single answer.
const char* AnswerName(vm::platform::Answer a) {
    using vm::platform::Answer;
    switch (a) {
        case Answer::Ok:
            return "OK";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Yes:
            return "Yes";
        case Answer::No:
            return "No";
        case Answer::Retry:
            return "Retry";
        case Answer::Abort:
            return "Abort";
        case Answer::Ignore:
            return "Ignore";
    }
    // Reached only for a value outside the listed enumerators.
    return "OK";
}

// The answers a button set lets the user pick, in the order they are printed in the prompt and
// tried against a reply.
std::vector<vm::platform::Answer> Offered(vm::platform::Buttons b) {
    using vm::platform::Answer;
    using vm::platform::Buttons;
    switch (b) {
        case Buttons::Ok:
            return {Answer::Ok};
        case Buttons::OkCancel:
            return {Answer::Ok, Answer::Cancel};
        case Buttons::YesNo:
            return {Answer::Yes, Answer::No};
        case Buttons::YesNoCancel:
            return {Answer::Yes, Answer::No, Answer::Cancel};
        case Buttons::RetryCancel:
            return {Answer::Retry, Answer::Cancel};
        case Buttons::AbortRetryIgnore:
            return {Answer::Abort, Answer::Retry, Answer::Ignore};
    }
    return {Answer::Ok};
}

}  // namespace

// A word ends at an unquoted space or tab. The any flag lets a pair of quotes with nothing between
// them make an empty word, while runs of blanks make none. For example, `a "" b` gives three
// words, the middle one empty. An unclosed quote groups everything up to the end.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word.push_back(c);
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

int SpawnCommandLine(const std::string& commandLine) {
    // Reap the programs started earlier that have ended (only our own children).
    static std::vector<pid_t> started;
    for (auto it = started.begin(); it != started.end();)
        it = waitpid(*it, nullptr, WNOHANG) != 0 ? started.erase(it) : it + 1;
    const std::vector<std::string> words = SplitCommandLine(commandLine);
    // An empty or all-blank command line starts nothing and reports program not found.
    if (words.empty()) return 2;
    // argv points into the strings of words, which outlive the spawn call. The const_cast is
    // needed only because posix_spawnp takes non-const pointers.
    std::vector<char*> argv;
    for (const auto& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH when argv[0] has no slash, and it reports failure through its
    // return value rather than errno.
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc == 0) {
        started.push_back(pid);
        return 33;
    }
    // The name's form decides the code: a bare name such as "viewer" gives 2, while one with a
    // slash such as "./bin/viewer" gives 3.
    if (rc == ENOENT) return words[0].find('/') == std::string::npos ? 2 : 3;
    if (rc == EACCES || rc == ENOEXEC) return 11;
    return 0;
}

ConsoleHost::ConsoleHost(std::istream& in, std::ostream& out, std::string extractionFolder,
                         ConsoleOptions options)
    : in_(in), out_(out), folder_(std::move(extractionFolder)), options_(options) {
    // A trailing slash is added so file names can be appended to folder_ directly, as
    // WriteHtmlPage and WriteSearchResults do; an empty folder stays empty.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::string ConsoleHost::ReadLine() {
    std::string line;
    // At end of input or on a read error the reply is empty, which ShowMessage treats as the
    // default answer and SaveDialog as cancel.
    if (!std::getline(in_, line)) return {};
    // A carriage return left by a CRLF line end is dropped so the reply compares equal to answer
    // names.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void ConsoleHost::Say(const std::string& text) {
    // Flushed so the text appears before the host waits for input or starts a program.
    out_ << text << '\n' << std::flush;
}

vm::platform::Answer ConsoleHost::ShowMessage(const vm::platform::Message& m) {
    std::string text = m.text;
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;)
        text.replace(p, 2, "\n");
    Say("[" + (m.caption.empty() ? std::string("Message") : m.caption) + "] " + text);
    const auto offered = Offered(m.buttons);
    const vm::platform::Answer fallback = vm::platform::DefaultAnswer(m);
    // With a single button there is nothing to choose, so no prompt is printed and the default is
    // returned.
    if (offered.size() == 1) return fallback;
    std::string prompt = "  answer (";
    for (std::size_t i = 0; i < offered.size(); ++i)
        prompt += (i ? "/" : "") + std::string(AnswerName(offered[i]));
    // For YesNo with default Yes, the prompt reads "  answer (Yes/No) [Yes]: ".
    prompt += ") [" + std::string(AnswerName(fallback)) + "]: ";
    // At most three unrecognised replies are asked again; after that, as on empty input, the
    // default is returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        out_ << prompt << std::flush;
        const std::string reply = Lower(ReadLine());
        if (reply.empty()) return fallback;
        for (auto a : offered) {
            const std::string name = Lower(AnswerName(a));
            // A full name or its first letter matches, so "r" or "RETRY" both pick Retry.
            if (reply == name || reply == name.substr(0, 1)) return a;
        }
    }
    return fallback;
}

void ConsoleHost::DebugOutput(const std::string& text) {
    // Debug text goes to standard error rather than out_, so it stays apart from printed messages.
    std::cerr << "debug: " << text << '\n';
}
void ConsoleHost::Beep() {
    Say("(beep)");
}

std::optional<std::string> ConsoleHost::SaveDialog(const SaveDialogRequest& r) {
    std::string proposal = r.folder;
    // The folder and file name are joined with one slash, so "/tmp" and "a.txt" give "/tmp/a.txt".
    if (!proposal.empty() && proposal.back() != '/') proposal += '/';
    proposal += r.fileName;
    Say("[Save as] " + r.title + " (" + r.filter + ")");
    out_ << "  path (empty: cancel, '.': " << proposal << "): " << std::flush;
    const std::string reply = ReadLine();
    // An empty reply, including end of input, cancels; "." accepts the proposal; any other reply
    // is used as typed.
    if (reply.empty()) return std::nullopt;
    return reply == "." ? proposal : reply;
}

void ConsoleHost::PrintSetup() {
    Say("(printer setup)");
}
void ConsoleHost::Navigate(const std::string& a) {
    // The address is only stored, for CurrentUrl and the Url built-in variable; nothing is loaded.
    url_ = a;
    Say("-> navigate " + a);
}
void ConsoleHost::Back() {
    Say("-> back");
}
void ConsoleHost::Forward() {
    Say("-> forward");
}
void ConsoleHost::GoHome() {
    Say("-> home");
}
void ConsoleHost::Refresh() {
    Say("-> refresh");
}
void ConsoleHost::StopLoading() {
    Say("-> stop loading");
}
void ConsoleHost::Print() {
    Say("-> print");
}
void ConsoleHost::Copy() {
    Say("-> copy");
}
void ConsoleHost::SelectAll() {
    Say("-> select all");
}
void ConsoleHost::SetZoom(int level) {
    Say("-> text size " + std::to_string(level));
}

bool ConsoleHost::IsOutsideAddress(const std::string& address) {
    return lang::IsOutsideAddress(address);
}

std::string ConsoleHost::WriteHtmlPage(const std::string& html) {
    // The page always has the same name, so each call replaces the previous page.
    const std::string path = folder_ + "bookscript-text.htm";
    const std::string error = vm::fileio::WriteFileAtomic(path, html);
    // A write failure is only reported on the console; the path is returned either way.
    if (!error.empty()) Say("(the HTML text page could not be written: " + error + ")");
    return path;
}

void ConsoleHost::ShowAbout() {
    Say("-> about page");
}
void ConsoleHost::ShowIndex() {
    Say("-> index page");
}
void ConsoleHost::ShowSearchDialog() {
    Say("-> search dialog");
}
std::string ConsoleHost::WriteSearchResults(const std::string& query, bool matchCase) {
    Say("-> search for '" + query + "'" + (matchCase ? " (match case)" : ""));
    // No search is run and no file is written; only the path where results would be is returned.
    return folder_ + "results.htm";
}
void ConsoleHost::CloseMainWindow() {
    Say("-> close window");
}
void ConsoleHost::Maximise() {
    Say("-> maximise");
}
void ConsoleHost::Minimise() {
    Say("-> minimise");
}
void ConsoleHost::Restore() {
    Say("-> restore");
}
void ConsoleHost::PlaceWindow(int x, int y, int w, int h) {
    Say("-> place window " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) +
        "x" + std::to_string(h));
}

int ConsoleHost::ShellOpen(const std::string& target) {
    Say("-> open " + target);
    // With opening disabled, the request is printed and reported as started.
    if (!options_.openDocuments) return 33;
    // The quotes keep the target as one argument to xdg-open. Any code above 32 becomes 33, and
    // every failure becomes 31.
    return SpawnCommandLine("xdg-open \"" + target + "\"") > 32 ? 33 : 31;
}

int ConsoleHost::StartProgram(const std::string& commandLine, ShowMode mode) {
    Say("-> run " + commandLine +
        (mode == ShowMode::Minimised   ? " (minimised)"
         : mode == ShowMode::Maximised ? " (maximised)"
                                       : ""));
    // With programs disabled, the command is only printed and reported as started (33).
    return options_.runPrograms ? SpawnCommandLine(commandLine) : 33;
}

std::string ConsoleHost::ExecutablePath() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from exactly n bytes, and a failure (-1)
    // gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

HostTime ConsoleHost::Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills this local tm instead of the shared one that localtime uses.
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace bv::script
