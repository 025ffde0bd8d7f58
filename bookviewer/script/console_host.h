#pragma once
// The ScriptHost of the headless runner: messages and dialogs are printed and
// answered on the console; browser and window commands are printed instead of
// performed; programs and documents are started only when asked to.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "bookviewer/script/host.h"

namespace bv::script {

// What the console host really does.
struct ConsoleOptions {
    bool runPrograms = false;    // Run commands start programs (else only printed)
    bool openDocuments = false;  // Open commands call xdg-open (else only printed)
};

// Splits a command line at blanks; double quotes group words and are removed.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts a program from a command line without a shell; returns a start code:
// 33 started, 2 program not found, 3 path not found, 11 not executable, 0 other.
int SpawnCommandLine(const std::string& commandLine);

// Console implementation of the viewer services.
class ConsoleHost : public ScriptHost {
  public:
    // A host reading answers from in and printing to out; pages live in extractionFolder.
    ConsoleHost(std::istream& in, std::ostream& out, std::string extractionFolder,
                ConsoleOptions options = {});

    // Sets the text the CommandLine variable gives.
    void SetCommandLine(std::string commandLine) { commandLine_ = std::move(commandLine); }

    vm::platform::Answer ShowMessage(const vm::platform::Message& message) override;
    void DebugOutput(const std::string& text) override;
    void Beep() override;
    std::optional<std::string> SaveDialog(const SaveDialogRequest& request) override;
    void PrintSetup() override;
    void Navigate(const std::string& address) override;
    void Back() override;
    void Forward() override;
    void GoHome() override;
    void Refresh() override;
    void StopLoading() override;
    void Print() override;
    void Copy() override;
    void SelectAll() override;
    void SetZoom(int level) override;
    std::string CurrentUrl() override { return url_; }
    bool IsOutsideAddress(const std::string& address) override;
    std::string WriteHtmlPage(const std::string& html) override;
    void ShowAbout() override;
    void ShowIndex() override;
    void ShowSearchDialog() override;
    std::string WriteSearchResults(const std::string& query, bool matchCase) override;
    void SetScriptRunning(bool) override {}
    void CloseMainWindow() override;
    void Maximise() override;
    void Minimise() override;
    void Restore() override;
    void PlaceWindow(int x, int y, int width, int height) override;
    HostRect WindowRect() override { return {}; }
    HostRect ViewRect() override { return {}; }
    HostRect ScreenRect() override { return {}; }
    void* WindowHandle() override { return nullptr; }
    int ShellOpen(const std::string& target) override;
    int StartProgram(const std::string& commandLine, ShowMode mode) override;
    std::string ExtractionFolder() override { return folder_; }
    std::string ExecutablePath() override;
    std::string CommandLine() override { return commandLine_; }
    std::string ResourceBase() override { return {}; }
    std::string ResourceName() override { return {}; }
    HostTime Now() override;

  private:
    std::string ReadLine();
    void Say(const std::string& text);

    std::istream& in_;
    std::ostream& out_;
    std::string folder_;
    ConsoleOptions options_;
    std::string url_;
    std::string commandLine_;
};

}  // namespace bv::script
