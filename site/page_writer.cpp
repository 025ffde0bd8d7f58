#include "site/page_writer.h"

#include <cstdint>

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

namespace {
// BuildNavLinks over `total` names, name j (counted from 1) given by nameAt(j).
template <class NameAt>
std::string NavLinks(std::size_t total, const NameAt& nameAt, std::int16_t& cursor,
                     std::string_view linkName, std::string_view extension, double linksPerPage,
                     std::string_view replacement) {
    std::string links;
    const double count = numeric::RoundHalfEven(linksPerPage);
    if (total == 0 || !(count > 0)) return links;
    for (long long k = 0; k < static_cast<long long>(count); ++k) {
        const long long j = static_cast<long long>(cursor) + 1;
        const std::string& name = nameAt(static_cast<std::size_t>(j));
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
            cursor = j == static_cast<long long>(total) ? 0 : static_cast<std::int16_t>(j);
        }
    }
    return links;
}
}  // namespace

std::string BuildNavLinks(const std::vector<std::string>& names, std::int16_t& cursor,
                          std::string_view linkName, std::string_view extension,
                          double linksPerPage, std::string_view replacement) {
    return NavLinks(
        names.size(), [&names](std::size_t j) -> const std::string& { return names[j - 1]; },
        cursor, linkName, extension, linksPerPage, replacement);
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

namespace {
// The site map's entry of page i.
void AppendSiteMapItem(std::string& list, int i, std::string_view extension,
                       std::string_view linkName) {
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
}  // namespace

std::string SiteMapList(int pageCount, std::string_view extension, std::string_view linkName) {
    std::string list;
    for (int i = 1; i <= pageCount; ++i)
        AppendSiteMapItem(list, i, extension, linkName);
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

namespace {

// Writes the files of one build into a FileBatch as they come, holding only
// what the files still to come need: the texts of the last page (the home
// page repeats them) and the link cursor. The page names are the list's or
// "page1" to "pageN"; where the navigation blocks sit in each written page
// goes to a file, in case they must be written again.
class SiteWriter {
  public:
    SiteWriter(const SiteSettings& s, const std::string& templ, std::string linkName, int n,
               const SiteProgress& progress)
        : s_(s), templ_(templ), progress_(progress), spool_(s.outputFolder) {
        if (s.lowerCaseNames) linkName = text::ToLower(linkName);
        linkName_ = std::move(linkName);
        linksPerPage_ = LeadingNumber(s.linkCount);
        total_ = (n > 0 ? n : 0) + (s.createIndex ? 1 : 0) + (s.createSiteMap ? 1 : 0);
        // A build killed while renaming its files into place is finished
        // first (its files all new, not some old and some new); then the
        // temporary files of a build killed before that go.
        const std::string journal = appdir::Join(s.outputFolder, kJournalName);
        fileio::FinishInterruptedCommit(journal);
        const std::string& ext = s.extension;
        // The list of renames a build writes beside its journal is named as
        // a temporary file of the journal.
        fileio::RemoveLeftoverTemporaries(s.outputFolder, [&ext](std::string_view target) {
            return IsSiteFileName(target, ext) || target == kJournalName;
        });
        batch_.SetJournal(journal);
    }

    // The names the navigation blocks link to, in order: these ...
    void SetNames(std::vector<std::string> names) {
        names_ = std::move(names);
        numbered_ = false;
    }
    // ... or "page1" to "page" + count.
    void SetNumberedNames(std::size_t count) {
        names_.clear();
        numberedCount_ = count;
        numbered_ = true;
    }
    std::size_t NameCount() const { return numbered_ ? numberedCount_ : names_.size(); }

    // The texts of the pages from now on (line breaks already made HTML).
    void SetTexts(std::string title, std::string content) {
        last_.title = std::move(title);
        last_.content = std::move(content);
    }

    // Writes page i (counted from 1, one after the other) with the next
    // navigation block; false when it failed (error() says why).
    bool Page(int i) {
        last_.nav = Nav();
        lastPage_ = "page" + std::to_string(i) + "." + s_.extension;
        // The page is FillTemplate's text cut where it puts the navigation
        // block, so that the block can be exchanged later: filling
        // "#NAV_LINK#" in for itself gives the text before that last step,
        // and it is cut where that step finds the placeholder.
        PageFill fill{last_.title, last_.content, std::string(kNav)};
        const std::string filled = FillTemplate(templ_, fill, s_);
        std::string bytes;
        std::size_t pos = 0;
        const std::string nav = codepage::ToAnsi(last_.nav);
        cuts_.clear();
        while (true) {
            const std::size_t hit = filled.find(kNav, pos);
            const std::string part = codepage::ToAnsi(
                std::string_view(filled).substr(pos, hit == std::string::npos ? hit : hit - pos));
            bytes += part;
            cuts_.push_back(part.size());
            if (hit == std::string::npos) break;
            bytes += nav;
            pos = hit + kNav.size();
        }
        if (!renavigated_) {
            spool_.PutNumber(cuts_.size());
            for (const std::size_t c : cuts_)
                spool_.PutNumber(c);
            spool_.PutNumber(nav.size());
            ++pagesKept_;
        }
        return Write(lastPage_, bytes, false);
    }

    // The names changed after the pages so far were written (the records
    // ran out before the count): writes those pages again with the
    // navigation blocks the new names give them, then goes on from there.
    // Done once in a build.
    bool Renavigate() {
        cursor_ = 0;
        renavigated_ = true;
        if (pagesKept_ > 0 && !spool_.Rewind()) {
            error_ = "The file was not written: cannot keep the layout of the pages written";
            return false;
        }
        for (std::size_t k = 0; k < pagesKept_; ++k) {
            const std::string nav = codepage::ToAnsi(Nav());
            std::uint64_t count = 0, navBytes = 0;
            bool ok = spool_.GetNumber(&count);
            cuts_.resize(ok ? static_cast<std::size_t>(count) : 0);
            for (std::size_t& c : cuts_) {
                std::uint64_t v = 0;
                ok = ok && spool_.GetNumber(&v);
                c = static_cast<std::size_t>(v);
            }
            ok = ok && spool_.GetNumber(&navBytes);
            if (!ok) {
                error_ = "The file was not written: cannot read back the layout of the pages written";
                return false;
            }
            const std::string path =
                appdir::Join(s_.outputFolder, "page" + std::to_string(k + 1) + "." + s_.extension);
            const std::string tmp = batch_.TemporaryOf(path);
            std::string bytes;
            if (const auto old = fileio::ReadFile(tmp)) {
                std::size_t at = 0;
                for (std::size_t c = 0; c < cuts_.size(); ++c) {
                    if (c > 0) {
                        bytes += nav;
                        at += static_cast<std::size_t>(navBytes);
                    }
                    bytes.append(*old, at, cuts_[c]);
                    at += cuts_[c];
                }
            } else {
                error_ = "The file was not written: cannot read back '" + tmp + "'";
                return false;
            }
            if (!Write(path, bytes, true)) return false;
        }
        return true;
    }

    // The home page and the site map when asked, then every file renamed into place.
    SiteBuildResult Finish() {
        SiteBuildResult result;
        const std::string& folder = s_.outputFolder;
        const std::string& ext = s_.extension;
        std::string openPath;
        if (!lastPage_.empty()) openPath = appdir::Join(folder, lastPage_);
        if (s_.createIndex) {
            if (!Write("index." + ext, codepage::ToAnsi(FillTemplate(templ_, last_, s_)), false))
                return Failed();
            openPath = appdir::Join(folder, "index." + ext);
        }
        if (s_.createSiteMap) {
            if (!WriteSiteMapFile()) return Failed();
            if (openPath.empty()) openPath = appdir::Join(folder, "sitemap." + ext);
        }
        if (const std::string error = batch_.Commit(); !error.empty()) {
            result.error = "The site was not written: " + error;
            return result;
        }
        result.filesWritten = written_;
        result.openPath = openPath;
        return result;
    }

    SiteBuildResult Failed() const {
        SiteBuildResult result;
        result.error = error_;
        return result;
    }

  private:
    // The list of renames a build keeps in the output folder while it renames.
    static constexpr const char* kJournalName = ".site-build.journal";
    // The placeholder of the navigation block.
    static constexpr std::string_view kNav = "#NAV_LINK#";

    std::string Nav() {
        std::string nav =
            numbered_ ? NavLinks(
                            numberedCount_,
                            [this](std::size_t j) -> const std::string& {
                                numberedName_ = "page" + std::to_string(j);
                                return numberedName_;
                            },
                            cursor_, linkName_, s_.extension, linksPerPage_, s_.replaceChar)
                      : BuildNavLinks(names_, cursor_, linkName_, s_.extension, linksPerPage_,
                                      s_.replaceChar);
        if (s_.createSiteMap) nav += SiteMapNavLink(s_.extension);
        return nav;
    }

    // A control character in none of the texts the site map is filled from
    // (so that it stands for the list of pages), or 0 when each is somewhere.
    char UnusedMark() const {
        for (char c = 1; c < 32; ++c) {
            if (c == '\t' || c == '\n' || c == '\r') continue;
            bool used = false;
            for (const std::string* t : {&templ_, &s_.leftCode, &s_.bottomCode, &s_.topCode,
                                         &s_.rightCode})
                used = used || t->find(c) != std::string::npos;
            if (!used) return c;
        }
        return 0;
    }

    // The site map, its list of pages written a piece at a time: the
    // template is filled with a mark for the list, and the list goes where
    // the mark is. FillTemplate's last step, the navigation placeholder
    // replaced by nothing, also searches the list: it is made on each piece
    // (no placeholder can run from one entry into the next, as each starts
    // with "<" and ends with ">").
    bool WriteSiteMapFile() {
        const std::string name = "sitemap." + s_.extension;
        const int count = static_cast<int>(NameCount());
        const char mark = count > 0 ? UnusedMark() : 0;
        if (mark == 0)
            return Write(name,
                         codepage::ToAnsi(FillTemplate(templ_, SiteMapFill(s_, count, linkName_), s_)),
                         false);
        const std::string filled =
            FillTemplate(templ_, PageFill{"Site map", std::string(1, mark), ""}, s_);
        std::string error = batch_.Begin(appdir::Join(s_.outputFolder, name));
        std::size_t pos = 0;
        std::string list;
        while (error.empty()) {
            const std::size_t hit = filled.find(mark, pos);
            error = batch_.Append(codepage::ToAnsi(
                std::string_view(filled).substr(pos, hit == std::string::npos ? hit : hit - pos)));
            if (hit == std::string::npos) break;
            for (int i = 1; i <= count && error.empty(); ++i) {
                AppendSiteMapItem(list, i, s_.extension, linkName_);
                if (list.size() >= (1 << 16) || i == count) {
                    error = batch_.Append(codepage::ToAnsi(text::ReplaceAll(list, kNav, "")));
                    list.clear();
                }
            }
            pos = hit + 1;
        }
        if (error.empty()) error = batch_.End();
        if (!error.empty()) {
            error_ = "The file was not written: " + error;
            return false;
        }
        Counted();
        return true;
    }

    // Adds a file to the batch; `again` for a page written before (not counted twice).
    bool Write(const std::string& name, const std::string& bytes, bool again) {
        const std::string path = again ? name : appdir::Join(s_.outputFolder, name);
        if (const std::string error = batch_.Add(path, bytes); !error.empty()) {
            error_ = "The file was not written: " + error;
            return false;
        }
        if (!again) Counted();
        return true;
    }

    void Counted() {
        ++written_;
        if (progress_) progress_(written_, total_);
    }

    const SiteSettings& s_;
    const std::string& templ_;
    const SiteProgress& progress_;
    std::string linkName_;
    double linksPerPage_ = 0;
    int total_ = 0;
    int written_ = 0;
    std::vector<std::string> names_;
    bool numbered_ = false;
    std::size_t numberedCount_ = 0;
    std::string numberedName_;
    std::int16_t cursor_ = 0;
    PageFill last_;         // title, body and navigation of the last page written
    std::string lastPage_;  // its file name
    // Where the navigation blocks sit in each page written before
    // Renavigate: its bytes are parts of the lengths in cuts, with a block
    // of navigation between two parts; kept in spool_ for pagesKept_ pages.
    std::vector<std::size_t> cuts_;
    fileio::SpoolFile spool_;
    std::size_t pagesKept_ = 0;
    bool renavigated_ = false;
    fileio::FileBatch batch_;
    std::string error_;
};


}  // namespace

SiteBuildResult WriteSitePages(const SiteSettings& s, const std::string& templ,
                               const controls::ListView& list, int n, std::string linkName,
                               const SiteProgress& progress) {
    // Every file is written beside its target first and all are renamed at
    // the end: a full disk or a crash while writing leaves the old site whole.
    SiteWriter writer(s, templ, std::move(linkName), n, progress);
    writer.SetNames(LoadPageNames(list));
    for (int i = 1; i <= n; ++i) {
        // A row that is missing (the records ran out) leaves the previous page's texts.
        if (i <= list.Count())
            writer.SetTexts(LineBreaksToHtml(list.Item(i).SubItem(1)),
                            LineBreaksToHtml(list.Item(i).SubItem(2)));
        if (!writer.Page(i)) return writer.Failed();
    }
    return writer.Finish();
}

SiteBuildResult GenerateWebSite(const std::string& appFolder, const SiteSettings& s,
                                exporter::MainWindowLink& main, const SiteProgress& progress,
                                SiteRecords records) {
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
    const std::string templ = ReadTemplate(appFolder, s.templateName);
    exporter::EnsureArticleColumns(main.lstArticles);
    main.lstArticles.Clear();

    // Each variant becomes its page at once and is then forgotten (unless the
    // article list keeps it): memory does not grow with the count. The pages
    // link to the names of all n records; should the records run out before
    // (an empty title or body), the pages written so far are written again
    // with links to the records there are.
    SiteWriter writer(s, templ, linkName, n, progress);
    writer.SetNumberedNames(static_cast<std::size_t>(n > 0 ? n : 0));
    bool ranOut = false;
    for (int i = 1; i <= n; ++i) {
        if (!ranOut) {
            const std::string& title = main.txtTitle.text;
            const std::string& body = main.txtArticle.text;
            // An empty title or body never changes by itself: every later pass would find it too.
            if (title.empty() || body.empty()) {
                ranOut = true;
                writer.SetNumberedNames(static_cast<std::size_t>(i - 1));
                if (!writer.Renavigate()) return writer.Failed();
            } else {
                writer.SetTexts(LineBreaksToHtml(title), LineBreaksToHtml(body));
                if (records == SiteRecords::Keep) {
                    auto& row = main.lstArticles.Add("page" + std::to_string(i));
                    row.SetSubItem(1, title);
                    row.SetSubItem(2, body);
                }
                main.Advance();
            }
        }
        if (!writer.Page(i)) return writer.Failed();
    }
    return writer.Finish();
}

}  // namespace vm::site
