// verbamill-cli site: a static web site from generated variants, with the
// settings of the save-pages window (config.txt in the application folder,
// overridden by the options given) and the same checks.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/batch_report.h"
#include "cli/cli_context.h"
#include "common/appdir.h"
#include "common/numeric.h"
#include "export/engine_variants.h"
#include "site/page_writer.h"
#include "site/site_settings.h"
#include "site/templates.h"

namespace vm::cli {

namespace {
struct SiteOptions {
    ArticleOptions article;
    std::string output;
    std::optional<std::string> templ, pages, links, extension, replace, linkName;
    std::optional<std::string> top, left, right, bottom;
    std::optional<bool> index, sitemap, lowercase;
    bool save = false;
    bool skipRepeats = false;
};

// Adds a text option that is applied only when given.
void AddText(CLI::App* cmd, const std::string& name, std::optional<std::string>& into,
             const std::string& help) {
    cmd->add_option_function<std::string>(
        name, [&into](const std::string& s) { into = s; }, help);
}

// Adds "--name" / "--no-name", applied only when given.
void AddSwitch(CLI::App* cmd, const std::string& name, std::optional<bool>& into,
               const std::string& help) {
    cmd->add_flag_function(
        "--" + name + ",!--no-" + name, [&into](std::int64_t n) { into = n > 0; }, help);
}
}  // namespace

void RegisterSite(CLI::App& app, CliContext& ctx) {
    auto o = std::make_shared<SiteOptions>();
    auto* cmd = app.add_subcommand(
        "site",
        "Write a web site into --output: page1 to pageN from a template of the templates folder, "
        "the article itself on page1 and generated variants after it, each page with its "
        "navigation links, plus the home page (index) and the site map when asked. Settings not "
        "given come from config.txt in the application folder, or the defaults; --save writes "
        "them back.");
    o->article.Add(cmd);
    cmd->add_option("--output", o->output, "the folder that receives the pages")->required();
    AddText(cmd, "--template", o->templ, "file name of the template in the templates folder");
    AddText(cmd, "--pages", o->pages, "number of pages (default 25)");
    AddText(cmd, "--links", o->links, "navigation links on each page (default 10)");
    AddText(cmd, "--extension", o->extension, "extension of the written files (default htm)");
    AddText(cmd, "--replace", o->replace, "replaces blanks and punctuation in link names (_)");
    AddText(cmd, "--link-name", o->linkName, "text of the navigation links (default Link)");
    AddSwitch(cmd, "index", o->index, "also write the home page index (a copy of the last page)");
    AddSwitch(cmd, "sitemap", o->sitemap, "also write sitemap and link every page to it");
    AddSwitch(cmd, "lowercase", o->lowercase, "navigation link names in lower case");
    AddText(cmd, "--top", o->top, "snippet for #TOPADCODE#");
    AddText(cmd, "--left", o->left, "snippet for #LEFTADCODE#");
    AddText(cmd, "--right", o->right, "snippet for #RIGHTADCODE#");
    AddText(cmd, "--bottom", o->bottom, "snippet for #BOTTOMADCODE#");
    cmd->add_flag("--save", o->save, "write the settings to config.txt, as Save Contents does");
    AddSkipRepeats(cmd, o->skipRepeats);
    cmd->callback([&ctx, o] {
        const std::string& appFolder = ctx.AppFolder();
        site::SiteSettings s;
        auto listed = site::ListTemplateFiles(appFolder);
        // A new application folder gets the shipped templates, as the default
        // data folder does on first use.
        if (!listed) {
            appdir::Seed(appFolder);
            listed = site::ListTemplateFiles(appFolder);
            if (listed)
                std::fprintf(stderr,
                             "verbamill-cli: the templates folder %s did not exist; it was "
                             "filled with the shipped templates\n",
                             site::TemplatesFolder(appFolder).c_str());
        }
        // The design default of the template is the first file of the templates folder.
        if (listed && !listed->empty()) s.templateName = listed->front();
        site::SiteSettings saved = s;
        site::ReadConfigFile(appFolder, saved);
        // A saved template the folder no longer holds falls back to the first one, as in the
        // window.
        if (listed &&
            std::find(listed->begin(), listed->end(), saved.templateName) == listed->end())
            saved.templateName = s.templateName;
        s = saved;
        s.outputFolder = o->output;
        if (o->templ) {
            if (!listed || std::find(listed->begin(), listed->end(), *o->templ) == listed->end())
                throw Failure("template \"" + *o->templ + "\" is not in " +
                              site::TemplatesFolder(appFolder));
            s.templateName = *o->templ;
        }
        auto apply = [](const std::optional<std::string>& v, std::string& field) {
            if (v) field = *v;
        };
        apply(o->pages, s.pageCount);
        apply(o->links, s.linkCount);
        apply(o->extension, s.extension);
        apply(o->replace, s.replaceChar);
        apply(o->linkName, s.navLinkName);
        apply(o->top, s.topCode);
        apply(o->left, s.leftCode);
        apply(o->right, s.rightCode);
        apply(o->bottom, s.bottomCode);
        if (o->index) s.createIndex = *o->index;
        if (o->sitemap) s.createSiteMap = *o->sitemap;
        if (o->lowercase) s.lowerCaseNames = *o->lowercase;

        if (auto problem = site::SiteSettingsProblem(s)) throw Failure(*problem);
        if (auto problem = site::SiteCountProblem(s)) throw Failure(*problem);
        // Without the folder every page would be written from an empty template.
        if (!listed)
            throw Failure("the templates folder " + site::TemplatesFolder(appFolder) +
                          " does not exist");
        if (s.templateName.empty())
            throw Failure("the templates folder " + site::TemplatesFolder(appFolder) +
                          " holds no template");
        if (o->save) {
            const std::string error = site::SaveSiteSettings(appFolder, s);
            if (!error.empty()) throw Failure(error);
        }
        const int n = *numeric::ParseCount(s.pageCount, -32768, 32767);
        exporter::VariantGenerator generator;
        std::unique_ptr<BatchRun> run;
        if (n > 0) {
            ctx.PrepareArticle(o->article, true, true);
            ctx.HintWhenNothingToSpin();
            run = std::make_unique<BatchRun>(ctx);
            run->Begin(o->skipRepeats);
            generator = run->Generator();
        }
        exporter::MainWindowLink link{ctx.txtTitle, ctx.txtArticle, ctx.lstArticles, generator};
        // Nothing shows the article list here: pages are forgotten once written.
        const site::SiteBuildResult r =
            site::GenerateWebSite(appFolder, s, link, {}, site::SiteRecords::Forget);
        if (!r.error.empty()) throw Failure(r.error);
        // A build of no page and neither home page nor site map has nothing to open.
        std::printf("Web pages generated in %s: %d files%s%s\n", s.outputFolder.c_str(),
                    r.filesWritten, r.openPath.empty() ? "" : ", open ", r.openPath.c_str());
        if (run) std::fprintf(stderr, "%s\n", run->Report().c_str());
    });
}

}  // namespace vm::cli
