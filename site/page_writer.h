#pragma once
// The page writer: turns generated article variants into a static web site
// of numbered pages made from one template, each with a block of navigation
// links that walks the whole site and wraps around, plus an optional home
// page ("index") and site map ("sitemap").
//
// Placeholders, matched exactly and replaced in this order, each in the text
// produced by the previous ones: #TITLE#, #LEFTADCODE#, #BOTTOMADCODE#,
// #TOPADCODE#, #RIGHTADCODE#, #CONTENT#, #NAV_LINK#.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/controls.h"
#include "export/main_window_link.h"
#include "site/site_settings.h"

namespace vm::site {

// The 27 characters CleanFileName replaces, in the order it replaces them.
const std::array<std::string_view, 27>& CleanFileNameCharacters();

// text with each of the 27 characters replaced by `replacement`, one character
// after the other (later steps also see copies of replacement made earlier).
std::string CleanFileName(std::string_view text, std::string_view replacement);

// The navigation block of one page: linksPerPage (rounded half to even) links
// to the names after `cursor`, wrapping around; advances cursor.
std::string BuildNavLinks(const std::vector<std::string>& names, std::int16_t& cursor,
                          std::string_view linkName, std::string_view extension,
                          double linksPerPage, std::string_view replacement);

// The link to the site map that follows the navigation block when the site map is on.
std::string SiteMapNavLink(std::string_view extension);

// The site map's list of all pages: one "<li>" link per page, nothing around them.
std::string SiteMapList(int pageCount, std::string_view extension, std::string_view linkName);

// Every CR LF, then every remaining LF, replaced by "<br>".
std::string LineBreaksToHtml(std::string_view s);

// What a page puts in place of #TITLE#, #CONTENT# and #NAV_LINK#.
struct PageFill {
    std::string title;    // for #TITLE#
    std::string content;  // for #CONTENT#
    std::string nav;      // for #NAV_LINK#
};

// The template with the seven placeholders replaced, the ad codes taken from settings.
std::string FillTemplate(std::string_view templ, const PageFill& fill, const SiteSettings& s);

// Clears the article list and adds up to n page rows ("page" + i, title,
// body) from the current variant, advancing it after each row; stops at the
// first pass whose title or body is empty.
void GetPageArticles(exporter::MainWindowLink& main, int n);

// The keywords of the article list's rows, in row order.
std::vector<std::string> LoadPageNames(const controls::ListView& list);

// Called after each file is written with the number written so far and the number to write.
using SiteProgress = std::function<void(int done, int total)>;

// What a site build did.
struct SiteBuildResult {
    std::string error;     // "" when every file was written, else what failed (the build stopped)
    std::string openPath;  // the page to show: the home page when made, else the last page
    int filesWritten = 0;  // page, home-page and site-map files written (0 when none was replaced)
};

// Writes the home page "index." + extension into the output folder: the
// template filled with the last page's title, body and navigation block.
// Returns "" or what failed.
std::string WriteIndexPage(const SiteSettings& s, std::string_view templ, const PageFill& lastPage);

// Writes the site map "sitemap." + extension into the output folder: the
// template with the title "Site map", the list of pages 1 to pageCount and no
// navigation block. Returns "" or what failed.
std::string WriteSiteMap(const SiteSettings& s, std::string_view templ, int pageCount,
                         std::string_view linkName);

// Writes pages 1 to n from the rows of the article list, then the home page
// and the site map when those options are on. All files are written to
// temporary files first and renamed into place together at the end, so a
// file that cannot be written (a full disk) leaves every old file as it was;
// temporary files of an earlier, interrupted build are removed first.
SiteBuildResult WriteSitePages(const SiteSettings& s, const std::string& templ,
                               const controls::ListView& list, int n, std::string linkName,
                               const SiteProgress& progress = {});

// Whether a build leaves its records in the article list.
enum class SiteRecords {
    Keep,    // one row per page (keyword, title, body), as GetPageArticles makes them
    Forget,  // none: each variant is forgotten once its page is written
};

// The whole build: refuses counts outside 16 bits and an empty current
// variant (error set, nothing written or changed); otherwise clears the
// article list and writes the site from the selected template, each
// variant written as its page as soon as it is made (pages link to one
// another as WriteSitePages links the rows GetPageArticles would make), the
// rows kept in the list or not as `records` says.
SiteBuildResult GenerateWebSite(const std::string& appFolder, const SiteSettings& s,
                                exporter::MainWindowLink& main, const SiteProgress& progress = {},
                                SiteRecords records = SiteRecords::Keep);

// Refusal of a build whose current variant has an empty title or contents.
inline constexpr const char* kEmptyArticle =
    "There is no article to build pages from: the current title or contents is empty.";

}  // namespace vm::site
