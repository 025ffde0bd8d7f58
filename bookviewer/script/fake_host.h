/*
 * Stands in for the viewer in tests. Each action call appends one text line to calls, so a test
 * can compare the whole sequence with what it expects, and each query returns a public field the
 * test sets beforehand. Message boxes and save dialogs also keep their full requests in messages
 * and saveRequests. They take their replies from the front of answers and saveAnswers, with a
 * fixed fallback when a queue is empty. SetScriptRunning is the only action that adds no line; it
 * updates scriptRunning and runningSets instead.
 */
#pragma once
// A scripted ScriptHost for headless tests: records every call as a line in
// `calls` ("Navigate /x/page.htm"), answers message boxes and save dialogs
// from queues, and reports whatever window, screen, time and address the
// test sets.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "bookviewer/script/host.h"
#include "bookviewer/script/language.h"

namespace bv::script {

// The test double of the viewer.
class FakeHost : public ScriptHost {
  public:
    // Each line is the call's name followed by its arguments, for example "Zoom 2", "Place 0 0 800
    // 600" or "Start cmd (min)".
    std::vector<std::string> calls;                         // every recorded call, in order
    std::vector<vm::platform::Message> messages;            // every message box shown
    std::deque<vm::platform::Answer> answers;               // answers for the next message boxes
    std::deque<std::optional<std::string>> saveAnswers;     // answers for the next save dialogs
    std::vector<SaveDialogRequest> saveRequests;            // every save dialog shown
    std::string extractionFolder = "/tmp/book/";            // ExtractionFolder()
    std::string executablePath = "/opt/viewer/bookviewer";  // ExecutablePath()
    std::string commandLine;                                // CommandLine()
    std::string url;                                        // CurrentUrl()
    std::string resourceBase = "res";                       // ResourceBase()
    std::string resourceName = "deco.png";                  // ResourceName()
    // window and view start all zero, as ScriptHost reports when no window or view exists; only
    // screen has a size.
    HostRect window, view, screen{0, 0, 1024, 768};         // geometry answers
    // Now() returns this fixed moment on every call.
    HostTime now{2024, 5, 6, 7, 8, 9};                      // Now()
    // Both defaults lie above the success thresholds, 32 for ShellOpen and 31 for StartProgram.
    // Open and Run therefore succeed unless a test lowers these values.
    int shellResult = 42;                                   // ShellOpen() answer
    int startResult = 33;                                   // StartProgram() answer
    // The interpreter sets the flag to true before each command and back to false afterwards, so
    // it reads false between commands. runningSets thus counts the commands executed.
    bool scriptRunning = false;                             // last SetScriptRunning value
    int runningSets = 0;                                    // how often it was set to true

    // Texts of the message boxes shown so far.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> t;
        for (const auto& m : messages)
            t.push_back(m.text);
        return t;
    }

    vm::platform::Answer ShowMessage(const vm::platform::Message& m) override {
        messages.push_back(m);
        calls.push_back("Message " + m.text);
        // With no queued answer, the reply comes from vm::platform::DefaultAnswer for this
        // message.
        if (answers.empty()) return vm::platform::DefaultAnswer(m);
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void DebugOutput(const std::string& text) override { calls.push_back("Debug " + text); }
    void Beep() override { calls.push_back("Beep"); }
    std::optional<std::string> SaveDialog(const SaveDialogRequest& r) override {
        saveRequests.push_back(r);
        calls.push_back("SaveDialog " + r.title);
        // An empty queue means the dialog was cancelled. The SaveDialog command then stores a
        // false flag and an empty path.
        if (saveAnswers.empty()) return std::nullopt;
        auto a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    void PrintSetup() override { calls.push_back("PrintSetup"); }
    void Navigate(const std::string& a) override { calls.push_back("Navigate " + a); }
    void Back() override { calls.push_back("Back"); }
    void Forward() override { calls.push_back("Forward"); }
    void GoHome() override { calls.push_back("Home"); }
    void Refresh() override { calls.push_back("Refresh"); }
    void StopLoading() override { calls.push_back("StopLoading"); }
    void Print() override { calls.push_back("Print"); }
    void Copy() override { calls.push_back("Copy"); }
    void SelectAll() override { calls.push_back("SelectAll"); }
    // The level is logged as the host receives it, 0 to 4, so the script command TextSize 3
    // appears as "Zoom 2".
    void SetZoom(int level) override { calls.push_back("Zoom " + std::to_string(level)); }
    std::string CurrentUrl() override { return url; }
    // Uses the shared language rule rather than a fixed answer, so Go splits addresses in tests
    // the same way the rule does.
    bool IsOutsideAddress(const std::string& a) override { return lang::IsOutsideAddress(a); }
    std::string WriteHtmlPage(const std::string& html) override {
        calls.push_back("WriteHtml " + html);
        // ShowHtml navigates to this returned path. With the default folder, calls gets "WriteHtml
        // ..." followed by "Navigate /tmp/book/text.htm".
        return extractionFolder + "text.htm";
    }
    void ShowAbout() override { calls.push_back("About"); }
    void ShowIndex() override { calls.push_back("Index"); }
    void ShowSearchDialog() override { calls.push_back("SearchDialog"); }
    std::string WriteSearchResults(const std::string& q, bool matchCase) override {
        calls.push_back("Search " + q + (matchCase ? " (case)" : ""));
        return extractionFolder + "results.htm";
    }
    void SetScriptRunning(bool running) override {
        scriptRunning = running;
        if (running) ++runningSets;
    }
    void CloseMainWindow() override { calls.push_back("Close"); }
    void Maximise() override { calls.push_back("Maximise"); }
    void Minimise() override { calls.push_back("Minimise"); }
    void Restore() override { calls.push_back("Restore"); }
    void PlaceWindow(int x, int y, int w, int h) override {
        calls.push_back("Place " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(w) + " " + std::to_string(h));
    }
    HostRect WindowRect() override { return window; }
    HostRect ViewRect() override { return view; }
    HostRect ScreenRect() override { return screen; }
    // Always null, since no native window exists.
    void* WindowHandle() override { return nullptr; }
    int ShellOpen(const std::string& t) override {
        calls.push_back("Open " + t);
        return shellResult;
    }
    int StartProgram(const std::string& c, ShowMode mode) override {
        calls.push_back("Start " + c +
                        (mode == ShowMode::Minimised   ? " (min)"
                         : mode == ShowMode::Maximised ? " (max)"
                                                       : ""));
        return startResult;
    }
    std::string ExtractionFolder() override { return extractionFolder; }
    std::string ExecutablePath() override { return executablePath; }
    std::string CommandLine() override { return commandLine; }
    std::string ResourceBase() override { return resourceBase; }
    std::string ResourceName() override { return resourceName; }
    HostTime Now() override { return now; }
};

}  // namespace bv::script
