/*
 * Tests for the site builder: file-name cleaning, the navigation blocks that link each page
 * onward, placeholder filling and line-break conversion, followed by whole builds into a temporary
 * application folder. SiteFixture holds the template, settings, article controls and a counting
 * generator. Each test runs GenerateWebSite or one of its writers and then checks the bytes of the
 * output files, the article list and the text boxes. The later tests check refused settings,
 * failed writes, leftover temporary files and paths that lead outside the folders. They also check
 * that a streamed build writes the same bytes as one written from the article rows.
 */
#include "site/page_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <regex>
#include <set>

#include "common/codepage.h"
#include "common/fileio.h"
#include "export/tests/fake_generator.h"
#include "site/templates.h"
#include "site/tests/temp_folder.h"

namespace vm::site {
namespace {

using exporter::ArticleControls;
using exporter::MainWindowLink;
using exporter::testing::CountingGenerator;
using testing::TempFolder;

// Each case gives an input text, a replacement and the expected name. Trace of "a b" with "~.":
// the space step gives "a~.b", the later "~" step gives "a~..b", and the "." step turns both dots
// into "~." and gives "a~~.~.b".
TEST(PageWriter, CleanFileNameReplacesTheCharactersInOrder) {
    struct Case {
        const char *text, *r, *want;
    } cases[] = {
        {"My Link!", "_", "My_Link_"},
        {"(a_b)", "_", "(a_b_"},  // "(" and "_" stay
        {" '&~!@#$%^*)-=+{}[]:<>.?/\\", "", ""},
        {"a,b.c", "", "abc"},
        // Later steps see the copies of the replacement made by earlier ones.
        {"a b", "~.", "a~~.~.b"},
        {"\u00E9t\u00E9 d'or", "-", "\u00E9t\u00E9-d-or"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CleanFileName(k.text, k.r), k.want) << k.text;
    // The 26 characters of the third case plus the comma of the fourth account for all 27 entries.
    EXPECT_EQ(CleanFileNameCharacters().size(), 27u);
}

// Builds one navigation entry in the exact form BuildNavLinks should emit: a "page<j>.<ext>"
// target and the label name+j, each preceded by two &rsaquo; marks.
std::string Link(int j, const char* name = "Link", const char* ext = "htm") {
    return std::string("&rsaquo;&rsaquo;<a href ='page") + std::to_string(j) + "." + ext + "'>" +
           name + std::to_string(j) + "</a><br>";
}

TEST(PageWriter, NavigationBlocksWalkTheSiteAndWrap) {
    const std::vector<std::string> names = {"page1", "page2", "page3"};
    // The cursor is shared across calls and moves forward by the link count, modulo the page
    // count. Three calls of two links over three pages move it by 6, which wraps back to 0.
    std::int16_t cursor = 0;
    EXPECT_EQ(BuildNavLinks(names, cursor, "Link", "htm", 2, "_"), Link(1) + Link(2));
    EXPECT_EQ(BuildNavLinks(names, cursor, "Link", "htm", 2, "_"), Link(3) + Link(1));
    EXPECT_EQ(BuildNavLinks(names, cursor, "Link", "htm", 2, "_"), Link(2) + Link(3));
    EXPECT_EQ(cursor, 0);

    // Page p links to ((p - 1) * L + k - 1) mod N + 1 for k = 1..L, for any N and L.
    for (int n : {1, 2, 5, 7}) {
        for (int l : {0, 1, 3, 9}) {
            std::vector<std::string> pages;
            for (int i = 1; i <= n; ++i)
                pages.push_back("page" + std::to_string(i));
            // The cursor is reset for each (N, L) pair, so the p-th call is the one that builds
            // page p.
            std::int16_t c = 0;
            for (int p = 1; p <= n; ++p) {
                std::string want;
                for (int k = 1; k <= l; ++k)
                    want += Link(((p - 1) * l + k - 1) % n + 1);
                EXPECT_EQ(BuildNavLinks(pages, c, "Link", "htm", l, "_"), want)
                    << "N=" << n << " L=" << l << " p=" << p;
            }
        }
    }
    std::int16_t c = 0;
    // A negative count gives an empty block and leaves the cursor where it was, because the next
    // call with 1.5, rounded to 2 links, still starts at page 1. An empty name list gives nothing
    // for any count.
    EXPECT_EQ(BuildNavLinks(names, c, "Link", "htm", -4, "_"), "");
    EXPECT_EQ(BuildNavLinks(names, c, "Link", "htm", 1.5, "_"), Link(1) + Link(2));  // 2
    EXPECT_EQ(BuildNavLinks({}, c, "Link", "htm", 3, "_"), "");
}

// Each ad code holds another placeholder, so the test shows which markers are searched after the
// code is inserted. Replacement runs in the order TITLE, LEFT, TOP, RIGHT, CONTENT, NAV_LINK, and
// markers are case-sensitive, so "#title#" survives.
TEST(PageWriter, PlaceholdersInOrderWithRescan) {
    SiteSettings s;
    s.leftCode = "[L #TOPADCODE#]";
    s.topCode = "[T #LEFTADCODE#]";
    s.bottomCode = "[B]";
    s.rightCode = "[R #CONTENT#]";
    const std::string templ =
        "#TITLE#|#LEFTADCODE#|#BOTTOMADCODE#|#TOPADCODE#|#RIGHTADCODE#|#CONTENT#|#NAV_LINK#|#"
        "title#";
    // Trace: the title's "#CONTENT#" is replaced by the body. The body's "#TITLE#" stays, because
    // titles were already done, and its "#NAV_LINK#" becomes "nav".
    const PageFill fill{"Title #CONTENT#", "Body #TITLE# #NAV_LINK#", "nav"};
    // Text inserted earlier is searched by later markers, never by its own or earlier ones.
    EXPECT_EQ(FillTemplate(templ, fill, s),
              "Title Body #TITLE# nav|[L [T #LEFTADCODE#]]|[B]|[T #LEFTADCODE#]|"
              "[R Body #TITLE# nav]|Body #TITLE# nav|nav|#title#");
}

TEST(PageWriter, LineBreaksBecomeBrTags) {
    EXPECT_EQ(LineBreaksToHtml("one\r\n\r\ntwo"), "one<br><br>two");
    // Both "\r\n" and a lone "\n" become <br>, while a lone "\r" is left as it is.
    EXPECT_EQ(LineBreaksToHtml("a\nb\r\nc\rd"), "a<br>b<br>c\rd");
}

// An application folder with one template and an output folder.
struct SiteFixture {
    // The template writer sees t.htm under templates/, and pages go to out/.
    TempFolder app;
    ArticleControls main;
    CountingGenerator gen;
    // This initializer uses main and gen, so those two must stay declared above link.
    MainWindowLink link = main.Link(gen.Get());
    SiteSettings s;

    // The defaults give three pages, two links each, and no home page or site map, since
    // createIndex and createSiteMap are not set here.
    SiteFixture() {
        app.Write("templates/t.htm",
                  "<title>#TITLE#</title>#TOPADCODE#|#LEFTADCODE#|#CONTENT#|#RIGHTADCODE#|"
                  "#NAV_LINK#|#BOTTOMADCODE#");
        std::filesystem::create_directories(app / "out");
        s.outputFolder = app / "out";
        s.templateName = "t.htm";
        s.linkCount = "2";
        s.pageCount = "3";
        s.topCode = "top";
        s.leftCode = "left";
        s.rightCode = "right";
        s.bottomCode = "bottom";
        main.txtTitle.text = "First title";
        main.txtArticle.text = "Para one\r\n\r\nPara two";
    }
    // Reads a file relative to the output folder.
    std::string Out(const std::string& f) const { return app.Read("out/" + f); }
};

TEST(PageWriter, ThreePageSiteExactMarkup) {
    SiteFixture f;
    f.s.createIndex = true;
    f.s.createSiteMap = true;
    const SiteBuildResult r = GenerateWebSite(f.app.Path(), f.s, f.link);
    ASSERT_EQ(r.error, "");
    // Five files: three pages, index.htm and sitemap.htm.
    EXPECT_EQ(r.filesWritten, 5);
    EXPECT_EQ(r.openPath, f.app / "out/index.htm");

    const std::string map = SiteMapNavLink("htm");
    EXPECT_EQ(map,
              "<br><a href ='sitemap.htm' style='text-decoration:none;'>"
              "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Site Map</a><br>");
    // Page 1 uses the text that was in the boxes before the build, with CRLF pairs turned into
    // <br>. The site-map link follows the navigation block because createSiteMap is on.
    EXPECT_EQ(f.Out("page1.htm"),
              "<title>First title</title>top|left|Para one<br><br>Para two|"
              "right|" +
                  Link(1) + Link(2) + map + "|bottom");
    // Pages 2 and 3 take the first two generated variants, T1/B1 and T2/B2.
    EXPECT_EQ(f.Out("page2.htm"),
              "<title>T1</title>top|left|B1|right|" + Link(3) + Link(1) + map + "|bottom");
    EXPECT_EQ(f.Out("page3.htm"),
              "<title>T2</title>top|left|B2|right|" + Link(2) + Link(3) + map + "|bottom");
    // The home page is a copy of the last page.
    EXPECT_EQ(f.Out("index.htm"), f.Out("page3.htm"));
    EXPECT_EQ(f.Out("sitemap.htm"),
              "<title>Site map</title>top|left|"
              "<li><a href ='page1.htm'>Link1</a><br><li><a href ='page2.htm'>Link2</a><br>"
              "<li><a href ='page3.htm'>Link3</a><br>|right||bottom");

    // The article list holds the pages; the boxes hold one more variant.
    ASSERT_EQ(f.main.lstArticles.Count(), 3);
    // List items are numbered from 1. Sub-item 2 keeps the raw body with CRLF, not the HTML form.
    EXPECT_EQ(f.main.lstArticles.Item(2).text, "page2");
    EXPECT_EQ(f.main.lstArticles.Item(1).SubItem(2), "Para one\r\n\r\nPara two");
    // The boxes end on T3/B3, one variant beyond the last page written.
    EXPECT_EQ(f.main.txtTitle.text, "T3");
    EXPECT_EQ(f.main.txtArticle.text, "B3");

    // Every link of every written file resolves to a written file.
    const std::regex href("href ='([^']*)'");
    // Each page has two navigation links plus the site-map link, and the site map lists three
    // pages, so every file holds at least three links.
    for (const char* file : {"page1.htm", "page2.htm", "page3.htm", "index.htm", "sitemap.htm"}) {
        const std::string page = f.Out(file);
        int links = 0;
        for (std::sregex_iterator it(page.begin(), page.end(), href), end; it != end; ++it) {
            EXPECT_TRUE(f.app.Exists("out/" + (*it)[1].str())) << file << " -> " << (*it)[1];
            ++links;
        }
        EXPECT_GE(links, 3) << file;
    }
}

TEST(PageWriter, OptionsChangeNamesAndLinks) {
    struct Case {
        const char* name;
        // Changes one setting of a fresh fixture, and the file and text then show its effect.
        std::function<void(SiteSettings&)> set;
        const char* file;      // a file that must exist
        const char* contains;  // text that file must contain
    } cases[] = {
        {"lower case", [](SiteSettings& s) { s.lowerCaseNames = true; }, "page1.htm",
         "<a href ='page1.htm'>link1</a>"},
        {"link name cleaned", [](SiteSettings& s) { s.navLinkName = "My Link!"; }, "page2.htm",
         "'>My_Link_3</a>"},
        {"no links", [](SiteSettings& s) { s.linkCount = "0"; }, "page1.htm", "|right||bottom"},
        {"dot kept", [](SiteSettings& s) { s.extension = ".html"; }, "page1..html",
         "<a href ='page2..html'>"},
        {"replacement",
         [](SiteSettings& s) {
             s.replaceChar = "";
             s.navLinkName = "Go on";
         },
         "page1.htm", ">Goon1<"},
    };
    // A new fixture for each case keeps one case's settings and output from reaching the next.
    for (const auto& k : cases) {
        SiteFixture f;
        k.set(f.s);
        ASSERT_EQ(GenerateWebSite(f.app.Path(), f.s, f.link).error, "") << k.name;
        ASSERT_TRUE(f.app.Exists(std::string("out/") + k.file)) << k.name;
        EXPECT_NE(f.Out(k.file).find(k.contains), std::string::npos)
            << k.name << ": " << f.Out(k.file);
        // Neither optional file appears, because the fixture leaves both options off.
        EXPECT_FALSE(f.app.Exists("out/index.htm")) << k.name;
        EXPECT_FALSE(f.app.Exists("out/sitemap.htm")) << k.name;
    }
}

TEST(PageWriter, NoPagesStillWritesHomePageAndSiteMap) {
    SiteFixture f;
    // With zero pages the loop writes nothing, yet both optional files are still produced.
    f.s.pageCount = "0";
    f.s.createIndex = true;
    f.s.createSiteMap = true;
    const SiteBuildResult r = GenerateWebSite(f.app.Path(), f.s, f.link);
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(f.app.Exists("out/page1.htm"));
    // No page was written, so the home page has no title, body or navigation to repeat.
    EXPECT_EQ(f.Out("index.htm"), "<title></title>top|left||right||bottom");
    EXPECT_EQ(f.Out("sitemap.htm"), "<title>Site map</title>top|left||right||bottom");
    // Nothing was generated, so the title box keeps its first text.
    EXPECT_EQ(f.main.txtTitle.text, "First title");  // nothing generated
}

TEST(PageWriter, HomePageAndSiteMapWritersFillTheTemplate) {
    SiteFixture f;
    f.s.extension = "html";
    const std::string templ = "#TITLE#|#CONTENT#|#NAV_LINK#|#BOTTOMADCODE#";
    // Both writers return an empty string on success. The PageFill here is title "Last", body
    // "Body" and navigation "nav".
    EXPECT_EQ(WriteIndexPage(f.s, templ, {"Last", "Body", "nav"}), "");
    EXPECT_EQ(f.Out("index.html"), "Last|Body|nav|bottom");
    EXPECT_EQ(WriteSiteMap(f.s, templ, 2, "link"), "");
    EXPECT_EQ(f.Out("sitemap.html"),
              "Site map|<li><a href ='page1.html'>link1</a><br><li><a href ='page2.html'>link2</a>"
              "<br>||bottom");
    // A folder that does not exist makes WriteSiteMap return a message naming the file it could
    // not write.
    f.s.outputFolder = f.app / "missing";
    EXPECT_NE(WriteSiteMap(f.s, templ, 1, "link").find("sitemap.html"), std::string::npos);
}

TEST(PageWriter, RefusedBuildsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(SiteFixture&)> set;
        const char* error;
    } cases[] = {
        {"pages too many", [](SiteFixture& f) { f.s.pageCount = "40000"; }, kPageCountRange},
        {"links too many", [](SiteFixture& f) { f.s.linkCount = "1e6"; }, kLinkCountRange},
        {"empty title", [](SiteFixture& f) { f.main.txtTitle.text = ""; }, kEmptyArticle},
        {"empty body", [](SiteFixture& f) { f.main.txtArticle.text = ""; }, kEmptyArticle},
    };
    for (const auto& k : cases) {
        SiteFixture f;
        // The extra "old" row shows that a refused build leaves the article list as it was.
        f.main.lstArticles.Add("old");
        k.set(f);
        const std::string title = f.main.txtTitle.text;
        const SiteBuildResult r = GenerateWebSite(f.app.Path(), f.s, f.link);
        EXPECT_EQ(r.error, k.error) << k.name;
        // The count of files must be zero, which shows the refusal comes before any output.
        EXPECT_EQ(r.filesWritten, 0);
        EXPECT_FALSE(f.app.Exists("out/page1.htm")) << k.name;
        EXPECT_EQ(f.main.lstArticles.Count(), 1) << k.name;
        EXPECT_EQ(f.main.txtTitle.text, title) << k.name;
    }
}

TEST(PageWriter, UnwritableOutputStopsWithAMessage) {
    SiteFixture f;
    // The first write fails, so the message names page1.htm and no page is offered for opening.
    f.s.outputFolder = f.app / "no/such/folder";
    const SiteBuildResult r = GenerateWebSite(f.app.Path(), f.s, f.link);
    EXPECT_NE(r.error.find("page1.htm"), std::string::npos) << r.error;
    EXPECT_EQ(r.filesWritten, 0);
    EXPECT_EQ(r.openPath, "");
}

// The disk fills up: the pages' data never reaches it.
int DiskFull(int) {
    // Setting errno lets the build report the text for ENOSPC, which the test then looks for.
    errno = ENOSPC;
    return -1;
}

// Sorted, so the comparisons do not depend on the order the directory lists its entries in.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PageWriter, ABuildThatCannotWriteEveryFileLeavesTheOldSiteWhole) {
    SiteFixture f;
    f.s.createIndex = true;
    f.s.createSiteMap = true;
    ASSERT_EQ(GenerateWebSite(f.app.Path(), f.s, f.link).error, "");
    const std::vector<std::string> names = FolderNames(f.app / "out");
    std::vector<std::string> old;
    for (const auto& n : names)
        old.push_back(f.Out(n));
    f.main.txtTitle.text = "Another title";
    // SetSyncFunction returns the function it replaces, which is put back right after the build so
    // later builds sync normally.
    const auto previous = fileio::SetSyncFunction(DiskFull);
    const SiteBuildResult r = GenerateWebSite(f.app.Path(), f.s, f.link);
    fileio::SetSyncFunction(previous);
    EXPECT_NE(r.error.find(fileio::ErrnoText(ENOSPC)), std::string::npos) << r.error;
    EXPECT_EQ(r.filesWritten, 0);
    EXPECT_EQ(r.openPath, "");
    // The same files with the same bytes, and no temporary file beside them.
    ASSERT_EQ(FolderNames(f.app / "out"), names);
    // Every earlier file must keep its bytes even though the new title would have changed page 1.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(f.Out(names[i]), old[i]) << names[i];
}

// A build writes each variant as its page as soon as it is made. Its files
// must be those the rows of GetPageArticles give through WriteSitePages,
// also when the records run out before the count (the pages written before
// then link to fewer pages than they first did), with the navigation block
// placed more than once, text holding the placeholder, and a single-byte code
// page (each page converted in pieces).
TEST(PageWriter, AStreamedBuildWritesWhatTheRowsWouldGive) {
    // One case of comparing a streamed build with a build from rows. Template and code page are
    // left unchanged when null.
    struct Case {
        const char* name;
        int pages;
        const char* links;
        // Counting starts at 1, so 4 means the fourth generated title is empty.
        int runOutAfter;  // the title made by this Advance is empty (0: never)
        bool index, sitemap;
        // Keep leaves the rows in the article list after the build, and Forget leaves the list
        // empty.
        SiteRecords records;
        const char* templ;
        const char* codepage;
    } cases[] = {
        {"plain", 7, "3", 0, true, true, SiteRecords::Keep, nullptr, nullptr},
        {"forgetting rows", 7, "3", 0, true, true, SiteRecords::Forget, nullptr, nullptr},
        {"runs out, links wrap", 9, "4", 4, true, true, SiteRecords::Forget, nullptr, nullptr},
        {"runs out after one", 5, "2", 1, true, false, SiteRecords::Keep, nullptr, nullptr},
        {"runs out, no links", 6, "0", 3, false, true, SiteRecords::Forget, nullptr, nullptr},
        {"block twice and in the text", 8, "5", 5, true, true, SiteRecords::Forget,
         "#NAV_LINK#<h1>#TITLE#</h1>#CONTENT# #NAV_LINK##NAV_LINK#", nullptr},
        {"single-byte code page", 6, "2", 4, true, true, SiteRecords::Forget,
         "<p>\u00e9 #CONTENT# \u20ac</p>#NAV_LINK#\u00fc", "CP1252"},
    };
    for (const auto& k : cases) {
        // The code page is switched before either build, so both sites are converted with it.
        if (k.codepage) ASSERT_TRUE(codepage::SetActive(k.codepage)) << k.name;
        // Two sites from the same sequence of variants: one built, one from rows.
        SiteFixture built, rows;
        // Both fixtures get the same settings, template and generator, so their sequences of
        // variants match.
        for (SiteFixture* f : {&built, &rows}) {
            if (k.templ) f->app.Write("templates/t.htm", k.templ);
            f->s.pageCount = std::to_string(k.pages);
            f->s.linkCount = k.links;
            f->s.createIndex = k.index;
            f->s.createSiteMap = k.sitemap;
            // The body holds the navigation placeholder, a non-ASCII letter, a CRLF and a 0xFF
            // byte, so conversion and filling meet all of them.
            f->main.txtArticle.text = "Body #NAV_LINK# \u00e9\r\nline \xff";
            // A shared counter lets every copy of the lambda advance one count for its fixture.
            // The case is captured by reference and outlives the build it is used in.
            auto titles = std::make_shared<int>(0);
            f->link.generator.generateTitle = [titles, &k] {
                ++*titles;
                return *titles == k.runOutAfter ? std::string() : "T" + std::to_string(*titles);
            };
        }
        // The empty braces pass no progress callback.
        const SiteBuildResult r =
            GenerateWebSite(built.app.Path(), built.s, built.link, {}, k.records);
        // GetPageArticles fills the rows fixture's article list, and WriteSitePages then writes
        // the site from those rows with the cleaned link name.
        GetPageArticles(rows.link, k.pages);
        const SiteBuildResult want =
            WriteSitePages(rows.s, ReadTemplate(rows.app.Path(), "t.htm"), rows.main.lstArticles,
                           k.pages, CleanFileName(rows.s.navLinkName, rows.s.replaceChar));
        // UTF-8 is restored before the assertions, so a failing ASSERT that ends the test early
        // does not leave CP1252 active for later cases.
        codepage::SetActive("UTF-8");
        ASSERT_EQ(r.error, "") << k.name;
        ASSERT_EQ(want.error, "") << k.name;
        EXPECT_EQ(r.filesWritten, want.filesWritten) << k.name;
        EXPECT_EQ(FolderNames(built.app / "out"), FolderNames(rows.app / "out")) << k.name;
        for (const auto& n : FolderNames(rows.app / "out"))
            EXPECT_EQ(built.Out(n), rows.Out(n)) << k.name << ": " << n;
        EXPECT_EQ(built.main.txtTitle.text, rows.main.txtTitle.text) << k.name;
        // With Keep, both titles and bodies of every row must match, that is, sub-items 1 and 2.
        if (k.records == SiteRecords::Keep) {
            ASSERT_EQ(built.main.lstArticles.Count(), rows.main.lstArticles.Count()) << k.name;
            for (int i = 1; i <= rows.main.lstArticles.Count(); ++i)
                for (int c = 1; c <= 2; ++c)
                    EXPECT_EQ(built.main.lstArticles.Item(i).SubItem(c),
                              rows.main.lstArticles.Item(i).SubItem(c))
                        << k.name << " row " << i;
        } else {
            // Forget must leave no rows behind.
            EXPECT_EQ(built.main.lstArticles.Count(), 0) << k.name;
        }
    }
}

// The site map is written a piece at a time, its list of pages where the
// template's content goes; it must give the bytes of the template filled
// with the whole list at once, however the placeholders and the texts meet.
TEST(PageWriter, TheSiteMapWrittenInPiecesIsTheFilledTemplate) {
    struct Case {
        const char* name;
        const char* templ;
        const char* leftCode;
        // Empty means the fixture's own replacement character is used. A "#NAV_LINK#" replacement
        // puts that placeholder inside every link name.
        const char* replaceChar;  // "" keeps the default
        int pages;
    } cases[] = {
        {"list once", "<ul>#CONTENT#</ul>#NAV_LINK#", "", "", 4},
        {"list twice, placeholder around it", "#NAV_#CONTENT#LINK# #CONTENT#", "", "", 3},
        {"content in an ad code, control characters in the template",
         "\x01#LEFTADCODE#\x02|#CONTENT#|\x1f", "[#CONTENT#\x03]", "", 2},
        {"a link name that holds the navigation placeholder", "#CONTENT#", "", "#NAV_LINK#", 3},
        {"a list longer than one piece, non-ASCII around it", "\u00e9#CONTENT#\u20ac", "", "",
         1500},
    };
    for (const auto& k : cases) {
        SiteFixture f;
        f.app.Write("templates/t.htm", k.templ);
        f.s.leftCode = k.leftCode;
        f.s.navLinkName = "my link";
        // The test keeps the fixture's replacement when the case gives an empty one.
        if (*k.replaceChar) f.s.replaceChar = k.replaceChar;
        f.s.pageCount = std::to_string(k.pages);
        f.s.createSiteMap = true;
        // The site map is on and pages are not recorded in the article list.
        ASSERT_EQ(GenerateWebSite(f.app.Path(), f.s, f.link, {}, SiteRecords::Forget).error, "")
            << k.name;
        const std::string linkName = CleanFileName(f.s.navLinkName, f.s.replaceChar);
        // The expected bytes are built in one piece with the same settings and link name, then
        // converted just as the written file is.
        const std::string want = codepage::ToAnsi(FillTemplate(
            k.templ, PageFill{"Site map", SiteMapList(k.pages, "htm", linkName), ""}, f.s));
        // EXPECT_TRUE on == prints only the first 300 bytes on failure instead of a file with 1500
        // entries.
        EXPECT_TRUE(f.Out("sitemap.htm") == want) << k.name << "\n" << f.Out("sitemap.htm").substr(0, 300);
    }
}

TEST(PageWriter, TemporaryFilesOfAnInterruptedBuildAreRemovedByTheNext) {
    SiteFixture f;
    // What a build killed while writing leaves, and files that are not its own.
    for (const char* name :
         {".page1.htm.tmp123456", ".page12.htm.tmp7", ".index.htm.tmp99", ".sitemap.htm.tmp1",
          "..site-build.journal.tmp271828182845904523", ".notes.txt.tmp5", ".page1.html.tmp3",
          ".mypage.htm.tmp4", "page9.htm"})
        f.app.Write(std::string("out/") + name, "left");
    // The build removes the page, index, site-map and journal temporaries, including .page12
    // beyond the three pages. It keeps temporaries of other names or of another extension, and the
    // finished page9.htm.
    ASSERT_EQ(GenerateWebSite(f.app.Path(), f.s, f.link).error, "");
    EXPECT_EQ(FolderNames(f.app / "out"),
              (std::vector<std::string>{".mypage.htm.tmp4", ".notes.txt.tmp5", ".page1.html.tmp3",
                                        "page1.htm", "page2.htm", "page3.htm", "page9.htm"}));
}

TEST(PageWriter, BuildsThatWouldWriteOrReadOutsideTheirFoldersAreRefused) {
    struct Case {
        const char* name;
        std::function<void(SiteFixture&)> set;
        std::string errorHas;
    } cases[] = {
        {"extension climbing out",
         [](SiteFixture& f) {
             // With a folder page1.d present the path would resolve outside --output.
             std::filesystem::create_directories(f.app / "out/page1.d");
             // With page1.d present, "page1.d/../../escaped" would resolve to a file beside out/.
             f.s.extension = "d/../../escaped";
         },
         kExtensionNotAName},
        {"template linked to a system file",
         [](SiteFixture& f) {
             // The template name leads to a link whose target lies outside templates/.
             f.app.Write("secret.txt", "root:x:0:0");
             std::filesystem::create_symlink(f.app / "secret.txt", f.app / "templates/p.htm");
             f.s.templateName = "p.htm";
         },
         "is a link to a file outside the templates folder"},
        {"template in a linked folder",
         [](SiteFixture& f) {
             f.app.Write("elsewhere/p.htm", "root:x:0:0");
             std::filesystem::create_directory_symlink(f.app / "elsewhere",
                                                       f.app / "templates/sub");
             // The relative target passes through the linked folder sub, so the final file lies in
             // elsewhere/.
             std::filesystem::create_symlink("sub/p.htm", f.app / "templates/q.htm");
             f.s.templateName = "q.htm";
         },
         "is a link to a file outside the templates folder"},
    };
    for (const auto& k : cases) {
        SiteFixture f;
        k.set(f);
        const SiteBuildResult r = GenerateWebSite(f.app.Path(), f.s, f.link);
        EXPECT_NE(r.error.find(k.errorHas), std::string::npos) << k.name << ": " << r.error;
        EXPECT_EQ(r.filesWritten, 0) << k.name;
        // Nothing may be written, apart from the folder the first case itself creates.
        EXPECT_TRUE(std::filesystem::is_empty(f.app / "out/") ||
                    FolderNames(f.app / "out") == std::vector<std::string>{"page1.d"})
            << k.name;
        EXPECT_FALSE(f.app.Exists("escaped")) << k.name;
        // ReadTemplate refuses the same names and returns an empty string for them.
        if (f.s.templateName != "t.htm")
            EXPECT_EQ(ReadTemplate(f.app.Path(), f.s.templateName), "") << k.name;
        EXPECT_EQ(f.main.txtTitle.text, "First title") << k.name;  // nothing generated
    }
    // A link to another template inside the folder is an ordinary template.
    SiteFixture f;
    // The relative target resolves to templates/t.htm, so this link stays inside the folder.
    std::filesystem::create_symlink("t.htm", f.app / "templates/alias.htm");
    f.s.templateName = "alias.htm";
    ASSERT_EQ(GenerateWebSite(f.app.Path(), f.s, f.link).error, "");
    // An rfind at position 0 checks that the page starts with the title from the boxes.
    EXPECT_EQ(f.Out("page1.htm").rfind("<title>First title</title>", 0), 0u);
}

TEST(PageWriter, AHugeExtensionIsNotEchoedWholeInTheMessage) {
    SiteFixture f;
    // A 1 MiB extension (1 << 20 bytes of 'x') makes writing page 1 fail.
    f.s.extension = std::string(1 << 20, 'x');
    const SiteBuildResult r = GenerateWebSite(f.app.Path(), f.s, f.link);
    ASSERT_NE(r.error, "");
    EXPECT_LT(r.error.size(), 500u);
    // The message is cut short but still names the start of the file it could not write.
    EXPECT_NE(r.error.find("page1.xxx"), std::string::npos) << r.error;
}

TEST(PageWriter, MissingTemplateIsCreatedEmptyAndGivesEmptyPages) {
    SiteFixture f;
    f.s.templateName = "gone.htm";
    // A template that does not exist is created empty, and every placeholder-free page is then
    // empty.
    ASSERT_EQ(GenerateWebSite(f.app.Path(), f.s, f.link).error, "");
    EXPECT_TRUE(f.app.Exists("templates/gone.htm"));
    EXPECT_EQ(f.Out("page1.htm"), "");
    // A name that points outside the templates folder is not created or read.
    f.s.templateName = "../escape.htm";
    ASSERT_EQ(GenerateWebSite(f.app.Path(), f.s, f.link).error, "");
    EXPECT_FALSE(f.app.Exists("escape.htm"));
}

TEST(PageWriter, ProgressCountsEveryFile) {
    SiteFixture f;
    f.s.createSiteMap = true;
    std::vector<std::pair<int, int>> seen;
    GenerateWebSite(f.app.Path(), f.s, f.link, [&](int d, int t) { seen.emplace_back(d, t); });
    // The callback receives (done, total), once for each file: three pages plus the site map give
    // a total of 4.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

}  // namespace
}  // namespace vm::site
