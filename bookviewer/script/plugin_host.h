#pragma once
// Loading, calling and unloading the plug-in libraries found among a book's
// pages (see plugin_api.h for the entry points and calling rules).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/script/host.h"
#include "bookviewer/script/script_value.h"

namespace bv::script {

// The outcome of offering a command to the plug-ins.
struct PluginCommandResult {
    bool handled = false;  // a plug-in claimed the command
    int code = 0;          // interpreter result: 0 success, 1 error
    std::string error;     // the message when code is 1
};

// The loaded plug-ins of one viewer run.
class PluginHost {
  public:
    // A host that reports load problems through the viewer's message boxes.
    explicit PluginHost(ScriptHost& host);
    // Unloads whatever is still loaded.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads every "*.bvplugin" file at the top of folder, checks the required
    // entry points, calls Initialise and registers the plug-ins by name.
    void LoadPlugins(const std::string& folder);
    // Calls Begin on every plug-in whose Query answers non-zero.
    void BeginRun();
    // Calls End on every plug-in whose Query answers non-zero.
    void EndRun();
    // Offers a command named "NAME.Function" to the plug-in registered as NAME (upper case).
    PluginCommandResult TryCommand(const CommandCall& call);
    // Replaces the references "<open>name.Variable<close>" of every plug-in in text.
    void ExpandVariables(std::string& text, std::string_view open, std::string_view close);
    // Calls Unload on every plug-in, frees the libraries and deletes their files.
    void UnloadPlugins();

    // Names of the registered plug-ins in lower case, in registration order.
    const std::vector<std::string>& LowerNames() const { return lowerNames_; }
    // Names of the registered plug-ins in upper case, in registration order.
    const std::vector<std::string>& UpperNames() const { return upperNames_; }
    // The plug-in files found in the folder (deleted at unloading).
    const std::vector<std::string>& Files() const { return files_; }
    // True after UnloadPlugins; loading is refused from then on.
    bool IsShutDown() const { return shutDown_; }

  private:
    struct Record;
    ScriptHost& host_;
    std::vector<Record*> records_;
    std::map<std::string, void*> loaded_;
    std::vector<std::string> lowerNames_;
    std::vector<std::string> upperNames_;
    std::vector<std::string> files_;
    bool shutDown_ = false;
};

}  // namespace bv::script
