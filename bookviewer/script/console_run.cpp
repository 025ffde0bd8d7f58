/*
 * Runs one script or action headlessly. It builds a ConsoleHost over the run's streams, an
 * optional PluginHost and an Interpreter over the book. It then expands the marked pages, loads
 * plug-ins, runs the script or action, unloads plug-ins and maps the interpreter's last result to
 * an exit code.
 */
#include "bookviewer/script/console_run.h"

#include <memory>

#include "bookviewer/script/interpreter.h"
#include "bookviewer/script/language.h"
#include "bookviewer/script/plugin_host.h"

namespace bv::script {

int RunScriptConsole(const ConsoleRun& run) {
    // With neither a script nor an action there is nothing to run.
    if (run.scriptPath.empty() && run.action.empty()) return 2;
    ProjectContext emptyBook;
    // Without a book, a default ProjectContext local to this call is used; it outlives the
    // interpreter built over it.
    ProjectContext& context = run.context ? *run.context : emptyBook;
    // An empty folder becomes "./", so pages and plug-ins are looked up in the current folder.
    std::string folder = run.extractionFolder.empty() ? std::string("./") : run.extractionFolder;
    ConsoleHost host(*run.in, *run.out, folder, run.options);
    host.SetCommandLine(run.commandLine);
    std::unique_ptr<PluginHost> plugins;
    if (run.loadPlugins) plugins = std::make_unique<PluginHost>(host);
    Interpreter interpreter(context, host, plugins.get());
    // As in the viewer: pages are expanded before the plug-ins are loaded.
    if (run.expandPages)
        for (const PageEntry& page : context.Pages)
            if (page.ExpandVariables)
                interpreter.Expander().ExpandFile(host.ExtractionFolder() + page.FileName);
    if (plugins) plugins->LoadPlugins(host.ExtractionFolder());
    interpreter.SetCommandLimit(run.commandLimit);
    if (!run.scriptPath.empty())
        interpreter.RunScriptFile(std::string(lang::kScriptMarkerTwo) + run.scriptPath);
    else
        interpreter.RunAction(run.action);
    // Only kExecError counts as failure; any other last result gives 0.
    const int result = interpreter.LastRunResult() == kExecError ? 1 : 0;
    // Plug-ins are unloaded while host and interpreter still exist.
    if (plugins) plugins->UnloadPlugins();
    return result;
}

}  // namespace bv::script
