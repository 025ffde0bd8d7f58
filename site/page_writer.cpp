#include "site/page_writer.h"

#include "common/appdir.h"
#include "common/codepage.h"
#include "common/fileio.h"
#include "common/numeric.h"
#include "common/text.h"
#include "export/export_file.h"
#include "site/templates.h"

namespace vm::site {

const std::array<std::string_view, 27>& CleanFileNameCharacters() {
    static const std::array<std::string_view, 27> chars = {
        " ", "'", ",", "&", "~", "!", "@", "#", "$", "%", "^", "*", ")", "-",
        "=", "+", "{", "}", "[", "]", ":", "<", ">", ".", "?", "/", "\\"};
    return chars;
}

std::string CleanFileName(std::string_view text, std::string_view replacement) {
    std::string out(text);
    for (const std::string_view c : CleanFileNameCharacters())
        out = text::ReplaceAll(out, c, replacement);
    return out;
}

std::string BuildNavLinks(const std::vector<std::string>& names, std::int16_t& cursor,
                          std::string_view linkName, std::string_view extension,
                          double linksPerPage, std::string_view replacement) {
    std::string links;
    const double count = numeric::RoundHalfEven(linksPerPage);
    if (names.empty() || !(count > 0)) return links;
    const auto total = static_cast<long long>(names.size());
    for (long long k = 0; k < static_cast<long long>(count); ++k) {
        const long long j = static_cast<long long>(cursor) + 1;
        const std::string& name = names[static_cast<std::size_t>(j - 1)];
        if (!name.empty()) {
            links += "&rsaquo;&rsaquo;<a href ='";
            links += CleanFileName(name, replacement);
            links += ".";
            links += extension;
            links += "'>";
            links += linkName;
            links += std::to_string(j);
            links += "</a>";
            links += "<br>";
            cursor = j == total ? 0 : static_cast<std::int16_t>(j);
        }
    }
    return links;
}

std::string SiteMapNavLink(std::string_view extension) {
    std::string s = "<br><a href ='";
    s += "sitemap.";
    s += extension;
    s += "'";
    s += " style='text-decoration:none;'";
    s += ">";
    s += "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Site Map";
    s += "</a>";
    s += "<br>";
    return s;
}

std::string SiteMapList(int pageCount, std::string_view extension, std::string_view linkName) {
    std::string list;
    for (int i = 1; i <= pageCount; ++i) {
        const std::string n = std::to_string(i);
        list += "<li><a href ='";
        list += "page" + n + ".";
        list += extension;
        list += "'>";
        list += linkName;
        list += n;
        list += "</a>";
        list += "<br>";
    }
    return list;
}

std::string LineBreaksToHtml(std::string_view s) {
    return text::ReplaceAll(text::ReplaceAll(s, "\r\n", "<br>"), "\n", "<br>");
}

std::string FillTemplate(std::string_view templ, const PageFill& fill, const SiteSettings& s) {
    std::string page = text::ReplaceAll(templ, "#TITLE#", fill.title);
    page = text::ReplaceAll(page, "#LEFTADCODE#", s.leftCode);
    page = text::ReplaceAll(page, "#BOTTOMADCODE#", s.bottomCode);
    page = text::ReplaceAll(page, "#TOPADCODE#", s.topCode);
    page = text::ReplaceAll(page, "#RIGHTADCODE#", s.rightCode);
    page = text::ReplaceAll(page, "#CONTENT#", fill.content);
    return text::ReplaceAll(page, "#NAV_LINK#", fill.nav);
}

void GetPageArticles(exporter::MainWindowLink& main, int n) {
    exporter::EnsureArticleColumns(main.lstArticles);
    main.lstArticles.Clear();
    for (int i = 1; i <= n; ++i) {
        const std::string title = main.txtTitle.text;
        const std::string body = main.txtArticle.text;
        // An empty title or body never changes by itself: every later pass would find it too.
        if (title.empty() || body.empty()) break;
        auto& row = main.lstArticles.Add("page" + std::to_string(i));
        row.SetSubItem(1, title);
        row.SetSubItem(2, body);
        main.Advance();
    }
}

std::vector<std::string> LoadPageNames(const controls::ListView& list) {
    std::vector<std::string> names;
    names.reserve(list.items.size());
    for (const auto& row : list.items)
        names.push_back(row.text);
    return names;
}

namespace {

PageFill SiteMapFill(const SiteSettings& s, int pageCount, std::string_view linkName) {
    return PageFill{"Site map", SiteMapList(pageCount, s.extension, linkName), ""};
}

// True when `target` names a file a build writes with this extension: page
// N, index or sitemap (as a temporary file's name carries it: cut to 100 bytes).
bool IsSiteFileName(std::string_view target, const std::string& ext) {
    auto matches = [&](std::string_view stem) {
        const std::string full = std::string(stem) + "." + ext;
        return target == std::string_view(full).substr(0, 100);
    };
    if (matches("index") || matches("sitemap")) return true;
    if (!target.starts_with("page")) return false;
    std::size_t i = 4;
    while (i < target.size() && target[i] >= '0' && target[i] <= '9')
        ++i;
    return i > 4 && i < target.size() && matches(target.substr(0, i));
}

}  // namespace

std::string WriteIndexPage(const SiteSettings& s, std::string_view templ,
                           const PageFill& lastPage) {
    return exporter::WriteExportFile(appdir::Join(s.outputFolder, "index." + s.extension),
                                     FillTemplate(templ, lastPage, s));
}

std::string WriteSiteMap(const SiteSettings& s, std::string_view templ, int pageCount,
                         std::string_view linkName) {
    return exporter::WriteExportFile(appdir::Join(s.outputFolder, "sitemap." + s.extension),
                                     FillTemplate(templ, SiteMapFill(s, pageCount, linkName), s));
}

SiteBuildResult WriteSitePages(const SiteSettings& s, const std::string& templ,
                               const controls::ListView& list, int n, std::string linkName,
                               const SiteProgress& progress) {
    SiteBuildResult result;
    const std::string& folder = s.outputFolder;
    const std::string& ext = s.extension;
    std::int16_t iLinkIndex = 0;
    const std::vector<std::string> colPageNames = LoadPageNames(list);
    if (s.lowerCaseNames) linkName = text::ToLower(linkName);
    const double linksPerPage = LeadingNumber(s.linkCount);
    const int total = (n > 0 ? n : 0) + (s.createIndex ? 1 : 0) + (s.createSiteMap ? 1 : 0);

    // Temporary files an earlier build left when it was killed go first.
    fileio::RemoveLeftoverTemporaries(
        folder, [&ext](std::string_view target) { return IsSiteFileName(target, ext); });

    // Every file is written beside its target first and all are renamed at
    // the end: a full disk or a crash while writing leaves the old site whole.
    fileio::FileBatch batch;
    int written = 0;
    auto write = [&](const std::string& name, const std::string& page) {
        const std::string error = batch.Add(appdir::Join(folder, name), codepage::ToAnsi(page));
        if (!error.empty()) {
            result.error = "The file was not written: " + error;
            return false;
        }
        ++written;
        if (progress) progress(written, total);
        return true;
    };

    // Title, body and navigation of the last page written; the home page repeats them.
    PageFill last;
    std::string lastPage;
    for (int i = 1; i <= n; ++i) {
        last.nav =
            BuildNavLinks(colPageNames, iLinkIndex, linkName, ext, linksPerPage, s.replaceChar);
        if (s.createSiteMap) last.nav += SiteMapNavLink(ext);
        // A row that is missing (the records ran out) leaves the previous page's texts.
        if (i <= list.Count()) {
            last.title = LineBreaksToHtml(list.Item(i).SubItem(1));
            last.content = LineBreaksToHtml(list.Item(i).SubItem(2));
        }
        lastPage = "page" + std::to_string(i) + "." + ext;
        if (!write(lastPage, FillTemplate(templ, last, s))) return result;
    }
    std::string openPath;
    if (!lastPage.empty()) openPath = appdir::Join(folder, lastPage);
    if (s.createIndex) {
        if (!write("index." + ext, FillTemplate(templ, last, s))) return result;
        openPath = appdir::Join(folder, "index." + ext);
    }
    if (s.createSiteMap) {
        const PageFill map = SiteMapFill(s, static_cast<int>(colPageNames.size()), linkName);
        if (!write("sitemap." + ext, FillTemplate(templ, map, s))) return result;
        if (openPath.empty()) openPath = appdir::Join(folder, "sitemap." + ext);
    }
    if (const std::string error = batch.Commit(); !error.empty()) {
        result.error = "The site was not written: " + error;
        return result;
    }
    result.filesWritten = written;
    result.openPath = openPath;
    return result;
}

SiteBuildResult GenerateWebSite(const std::string& appFolder, const SiteSettings& s,
                                exporter::MainWindowLink& main, const SiteProgress& progress) {
    SiteBuildResult result;
    if (auto problem = SiteCountProblem(s)) {
        result.error = *problem;
        return result;
    }
    // The checks the window makes before a build, made again for any caller.
    if (auto problem = ExtensionProblem(s.extension)) {
        result.error = *problem;
        return result;
    }
    if (auto problem = TemplateProblem(appFolder, s.templateName)) {
        result.error = *problem;
        return result;
    }
    const int n = *numeric::ParseCount(s.pageCount, -32768, 32767);
    if (n > 0 && (main.txtTitle.text.empty() || main.txtArticle.text.empty())) {
        result.error = kEmptyArticle;
        return result;
    }
    const std::string linkName = CleanFileName(s.navLinkName, s.replaceChar);
    GetPageArticles(main, n);
    const std::string templ = ReadTemplate(appFolder, s.templateName);
    return WriteSitePages(s, templ, main.lstArticles, n, linkName, progress);
}

}  // namespace vm::site
