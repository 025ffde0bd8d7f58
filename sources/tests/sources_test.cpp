/*
 * Tests the two content sources against fake services: BrowseTextFile, which fills the contents
 * box from a chosen file, and frmOpenURL, whose browser notifications are called by hand to play a
 * page load. Each test gets its own temporary folder, named by process id and a counter. The fake
 * file dialog answers from queued paths or a queued cancel. The checks read the text boxes, the
 * fake browser's request counters and the messages the fake message service recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_services.h"
#include "sources/frm_open_url.h"
#include "sources/text_file_input.h"

namespace fs = std::filesystem;
using vm::platform::Icon;

namespace {

class SourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The counter keeps folders apart between tests of one process, and the process id keeps
        // separate runs apart.
        static std::atomic<int> n{0};
        dir = fs::temp_directory_path() /
              ("vm_sources_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    fs::path dir;
    vm::platform::fake::FakeServices fakes;
    vm::platform::fake::FakeDesktopServices desktop{fakes.services};
    vm::controls::TextBox txtTitle;
    vm::controls::TextBox txtArticle;
};

TEST_F(SourcesTest, BrowseFileReplacesTheContentsWithTheWholeFile) {
    struct Case {
        const char* name;
        std::string bytes;  // nothing written when name starts with "missing"
        std::string expected;
    };
    const Case cases[] = {
        {"lines.txt", "First line\r\nSecond line", "First line\r\nSecond line"},
        {"empty.txt", "", ""},
        {"missing.txt", "", ""},
        {"utf8.txt", "caf\xC3\xA9\n", "caf\xC3\xA9\n"},
    };
    for (const auto& c : cases) {
        std::string path = (dir / c.name).string();
        // Only names not starting with "missing" are written. So missing.txt is chosen but absent,
        // and it gives empty contents with no message.
        if (std::string(c.name).rfind("missing", 0) != 0) path = Write(c.name, c.bytes);
        // The title is reset each round to show that browsing never changes it.
        txtTitle.text = "kept title";
        txtArticle.text = "old contents";
        desktop.files.QueuePath(path);
        vm::sources::BrowseTextFile(fakes.services, txtArticle);
        EXPECT_EQ(txtArticle.text, c.expected) << c.name;
        EXPECT_EQ(txtTitle.text, "kept title");
    }
    // Only the first open request's title, filter and default extension are checked.
    ASSERT_FALSE(desktop.files.opens.empty());
    EXPECT_EQ(desktop.files.opens[0].title, "Select a text file to open");
    EXPECT_EQ(desktop.files.opens[0].filter, "*.txt Text Files|*.txt|*.* All Files|*.*");
    EXPECT_EQ(desktop.files.opens[0].defaultExt, "txt");
    EXPECT_TRUE(fakes.messages.shown.empty());
}

TEST_F(SourcesTest, BrowseFileCancelledOrUnreadableKeepsTheContents) {
    txtArticle.text = "old contents";
    desktop.files.QueueCancel();
    vm::sources::BrowseTextFile(fakes.services, txtArticle);
    EXPECT_EQ(txtArticle.text, "old contents");
    EXPECT_TRUE(fakes.messages.shown.empty());

    // A folder exists but cannot be read as a file.
    desktop.files.QueuePath(dir.string());
    vm::sources::BrowseTextFile(fakes.services, txtArticle);
    EXPECT_EQ(txtArticle.text, "old contents");
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].caption, "Verbamill");
    EXPECT_NE(fakes.messages.shown[0].text.find(dir.string()), std::string::npos);
}

class OpenUrlTest : public SourcesTest {
  protected:
    vm::sources::frmOpenURL form{fakes.services, txtTitle, txtArticle};
};

TEST_F(OpenUrlTest, AddressesShorterThanSixteenCharactersAreRefused) {
    struct Case {
        std::string url;
        bool loads;
    };
    // The limit counts characters: the last address has 17 bytes but 15 code points and is
    // refused.
    const Case cases[] = {
        {"http://", false},
        {"http://a.b/c.ht", false},                // 15 characters
        {"http://a.b/c.htm", true},                // 16 characters
        {"ftp://example.org/a", true},             // another scheme passes unchanged
        {"  http://x.org/ ", true},                // no trimming
        {"http://\xC3\xA9\xC3\xA9.org/a", false},  // 15 code points, 17 bytes
    };
    form.Form_Load();
    EXPECT_EQ(form.txturl.text, "http://");
    // Form_Load stops the browser exactly once.
    EXPECT_EQ(form.WebBrowser1.stopRequests, 1);
    for (const auto& c : cases) {
        fakes.messages.shown.clear();
        // Comparing with this count tells whether this click started a navigation.
        const int before = form.WebBrowser1.navigateRequests;
        form.txturl.text = c.url;
        form.lblGet_Click();
        if (c.loads) {
            EXPECT_EQ(form.WebBrowser1.navigateRequests, before + 1) << c.url;
            EXPECT_EQ(form.WebBrowser1.locationURL, c.url);
            EXPECT_TRUE(fakes.messages.shown.empty());
        } else {
            EXPECT_EQ(form.WebBrowser1.navigateRequests, before) << c.url;
            ASSERT_EQ(fakes.messages.shown.size(), 1u) << c.url;
            EXPECT_EQ(fakes.messages.shown[0].text, "Please enter valid URL!!!");
            EXPECT_EQ(fakes.messages.shown[0].icon, Icon::Critical);
            EXPECT_FALSE(form.closed);
        }
    }
}

TEST_F(OpenUrlTest, ProgressUpdatesTheBarOnlyWhenBelowTheMaximum) {
    struct Case {
        int progress, maximum;
        int expectMax, expectValue;
    };
    // The cases run in order on one bar, so each refused case keeps the previous 100/10. Only 3/7
    // changes it.
    const Case cases[] = {
        {10, 100, 100, 10}, {0, 0, 100, 10}, {-1, 50, 100, 10}, {50, 50, 100, 10}, {3, 7, 7, 3},
    };
    for (const auto& c : cases) {
        form.WebBrowser1_ProgressChange(c.progress, c.maximum);
        EXPECT_EQ(form.ProgressBar1.max, c.expectMax) << c.progress << "/" << c.maximum;
        EXPECT_EQ(form.ProgressBar1.value, c.expectValue) << c.progress << "/" << c.maximum;
    }
    form.WebBrowser1_StatusTextChange("Connecting");
    EXPECT_EQ(form.statusMsg, "Connecting");
}

TEST_F(OpenUrlTest, FirstDocumentCompleteAfterNavigationCapturesAndCloses) {
    txtTitle.text = "old title";
    txtArticle.text = "old contents";
    form.Form_Load();
    // A completion before any navigation (the blank start page) is not a capture.
    form.WebBrowser1_DocumentComplete("blank", "");
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(txtTitle.text, "old title");

    form.txturl.text = "http://127.0.0.1:9/page.html";
    form.cmdGet_Click();
    // The mixed LF, CR LF and lone CR line ends all come out as CR LF.
    form.WebBrowser1_DocumentComplete("Page Title", "First\nSecond\r\nThird\rFourth");
    EXPECT_TRUE(form.closed);
    EXPECT_TRUE(form.captured);
    EXPECT_EQ(txtTitle.text, "Page Title");
    EXPECT_EQ(txtArticle.text, "First\r\nSecond\r\nThird\r\nFourth");
    // A later completion (a frame) changes nothing.
    form.WebBrowser1_DocumentComplete("Frame", "other");
    EXPECT_EQ(txtTitle.text, "Page Title");
}

TEST_F(OpenUrlTest, AnUnreachablePageIsCapturedLikeAnyPage) {
    form.Form_Load();
    form.txturl.text = "http://127.0.0.1:9/none.html";
    form.cmdGet_Click();
    // NavigateError goes through DocumentComplete, so the address becomes the title.
    form.WebBrowser1_NavigateError("http://127.0.0.1:9/none.html", "Could not connect");
    EXPECT_TRUE(form.closed);
    EXPECT_EQ(txtTitle.text, "http://127.0.0.1:9/none.html");
    EXPECT_EQ(txtArticle.text, "Could not connect");
}

TEST_F(OpenUrlTest, ClosingBeforeCompletionTakesNothingOver) {
    txtTitle.text = "old title";
    form.Form_Load();
    form.txturl.text = "http://127.0.0.1:9/page.html";
    form.cmdGet_Click();
    // Closing first sets closed, so the completion that follows is ignored.
    form.Form_Unload();
    form.WebBrowser1_DocumentComplete("Page", "text");
    EXPECT_EQ(txtTitle.text, "old title");
    EXPECT_FALSE(form.captured);
    // Pointer-over pictures.
    form.cmdGet_MouseMove();
    EXPECT_EQ(form.cmdGet.picture, "pic2");
    form.Picture1_MouseMove();
    EXPECT_EQ(form.cmdGet.picture, "pic1");
}

}  // namespace
