// verbamill-cli: Verbamill's engine without windows.
#include <cstdio>

#include "cli/cli_context.h"

int main(int argc, char** argv) {
    using namespace vm::cli;
    CLI::App app{"verbamill-cli: make distinct versions of one article from the shell"};
    app.set_help_all_flag("--help-all", "help for every command");
    // A command line without a subcommand fails to parse and so exits with code 2.
    app.require_subcommand(1);
    CliContext ctx;
    // Global options are added before the commands register, and every command gets the same ctx.
    ctx.AddGlobalOptions(app);

    // One registration per command file.
    for (auto registerCommand : {RegisterTokens, RegisterSpin, RegisterWords, RegisterSql,
                                 RegisterRss, RegisterSite, RegisterLookup, RegisterSpintax})
        registerCommand(app, ctx);

    try {
        app.parse(argc, argv);
        // The hint is printed only after a successful parse.
        if (!ctx.pendingHint.empty()) std::fprintf(stderr, "%s\n", ctx.pendingHint.c_str());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "verbamill-cli: %s\n", e.what());
        return 2;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "verbamill-cli: %s\n", e.what());
        return 2;
    } catch (const Failure& e) {
        std::fprintf(stderr, "verbamill-cli: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "verbamill-cli: %s\n", e.what());
        return 1;
    }
    return 0;
}
