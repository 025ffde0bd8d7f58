// The spintax export window: name check, write, open question, failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "common/fileio.h"
#include "export/frm_spintax.h"
#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_services.h"

namespace vm::exporter {
namespace {

using platform::Answer;

struct SpintaxWindow : ::testing::Test {
    platform::fake::FakeServices fakes;
    platform::fake::FakeDesktopServices desktop{fakes.services};
    std::filesystem::path dir;
    int made = 0;
    frmSpintax w{fakes.services, [this] {
                     ++made;
                     return std::string("{Quick|Fast} fox\r\n\r\nThe {quick|fast} fox ");
                 }};
    SpintaxWindow() {
        dir = std::filesystem::temp_directory_path() / ("vm-spintax-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        w.Form_Load();
    }
    ~SpintaxWindow() override { std::filesystem::remove_all(dir); }
};

TEST_F(SpintaxWindow, BrowseWriteAndOpenOnYes) {
    const std::string path = (dir / "a.txt").string();
    desktop.files.QueuePath(path);
    w.lblBrowse_Click();
    EXPECT_EQ(w.txtFileName.text, path);
    fakes.messages.Queue(Answer::Yes);
    w.cmdSave_Click();
    EXPECT_EQ(fileio::ReadFile(path).value_or("?"),
              "{Quick|Fast} fox\r\n\r\nThe {quick|fast} fox ");
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].text,
              "File Saved as " + path + "\r\nDo you want to open it?");
    EXPECT_EQ(desktop.shell.opened, (std::vector<std::string>{path}));
    EXPECT_TRUE(w.closed);
}

TEST_F(SpintaxWindow, RefusalsWriteNothing) {
    // No name: the message, nothing made.
    w.cmdSave_Click();
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].text, kSpintaxNoFileName);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(w.closed);
    // A folder that does not exist: the reason, the window stays open.
    w.txtFileName.text = (dir / "no" / "a.txt").string();
    w.cmdSave_Click();
    ASSERT_EQ(fakes.messages.shown.size(), 2u);
    EXPECT_NE(fakes.messages.shown[1].text.find("no/a.txt"), std::string::npos);
    EXPECT_FALSE(w.closed);
    // A word file that cannot be read: its reason, and an old file stays as it was.
    const std::string path = (dir / "keep.txt").string();
    ASSERT_TRUE(fileio::WriteFileAtomic(path, "old").empty());
    frmSpintax failing(fakes.services,
                       []() -> std::string { throw std::runtime_error("cannot read 'x.dat'"); });
    failing.Form_Load();
    failing.txtFileName.text = path;
    failing.cmdSave_Click();
    EXPECT_NE(fakes.messages.shown.back().text.find("cannot read 'x.dat'"), std::string::npos);
    EXPECT_EQ(fileio::ReadFile(path).value_or("?"), "old");
    // Cancel closes without writing.
    w.cmdcancel_Click();
    EXPECT_TRUE(w.closed);
}

}  // namespace
}  // namespace vm::exporter
