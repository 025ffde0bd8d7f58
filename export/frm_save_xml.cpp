/*
 * Implements the RSS export window. Form_Load clears the four fields and restores the
 * standard-form option, and the browse dialog fills the file name. cmdSave_Click then checks the
 * fields, saves the option, starts the batch hooks, fills the main window's article list with n
 * records and shows the uniqueness line. After that it writes the feed item by item and offers to
 * open the file. The closed flag is set only after a successful write or on cancel, so a failed
 * write leaves the window open for another name.
 */
#include "export/frm_save_xml.h"

#include <ctime>

#include "common/numeric.h"
#include "common/profile.h"
#include "common/text.h"
#include "engine/config_page.h"
#include "export/export_file.h"
#include "export/rss_export.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/shell_open_service.h"

namespace vm::exporter {
namespace {
// Where the "Standard RSS 2.0" option is kept in the settings file.
constexpr const char* kRssSection = "RSS";
constexpr const char* kStandardKey = "Standard";
}  // namespace

// The two clocks are public fields that hold plain functions, so the program can replace either
// one after construction.
frmSaveXml::frmSaveXml(const platform::Services& services, MainWindowLink& main)
    : now(LocalDateTimeText), rfc822Now(Rfc822Now), services_(services), main_(main) {
    chkStandardRss.caption = kStandardRssCaption;
    chkStandardRss.toolTip =
        "Write the feed as feed readers and validators expect it: XML declaration, channel "
        "description, unique guids, RFC 822 dates and the feed's own address";
    lblBanner.caption = "Save As XML File";
    lblBrowse.caption = "Browse";
    cmdSave.caption = "Create XML File";
    cmdcancel.caption = "Cancel";
}

void frmSaveXml::Form_Load() {
    txtFileName.text.clear();
    txtnoofrecord.text.clear();
    txturl.text.clear();
    txtnoofchr.text.clear();
    // Only a stored "1" turns the option on; anything else, or no entry, reads as the default "0".
    // With no settings file the box keeps whatever value it had before.
    if (!settingsFile.empty())
        chkStandardRss.value = profile::GetString(settingsFile, kRssSection, kStandardKey, "0",
                                                  8, profile::Unit::Bytes) == "1";
    closed = false;
}

void frmSaveXml::lblBrowse_Click() {
    platform::FileDialogRequest req;
    req.title = "Save this content";
    req.filter = "*.xml Files|*.xml|*.* All Files|*.*";
    req.defaultExt = "xml";
    req.fileName = sFileName;
    if (auto chosen = services_.Get<platform::FileDialogService>().ShowSave(req)) {
        sFileName = *chosen;
        txtFileName.text = *chosen;
    }
}

bool frmSaveXml::ValidateFeedInput() {
    const auto problem =
        FeedInputProblem(txtFileName.text, txtnoofrecord.text, txturl.text, txtnoofchr.text);
    if (!problem) return true;
    services_.Get<platform::MessageService>().Show(
        {"Message", *problem, platform::Buttons::Ok, platform::Icon::Information, 1});
    return false;
}

void frmSaveXml::GetFeedArticles(int n) {
    // An empty or unparsable length field gives 0 characters here; cmdSave_Click has already run
    // ValidateFeedInput before it gets this far.
    const double chars = numeric::ParseNumber(txtnoofchr.text).value_or(0);
    exporter::GetFeedArticles(main_, n, chars);
}

std::string frmSaveXml::BuildFeedItems(const std::string& fileName) {
    // The items go to the file one by one, never all in one text.
    const auto& list = main_.lstArticles;
    // The standard form uses the RFC 822 clock, a self link built from the URL field and the file
    // name, and a guid seed taken from the list and the current time; otherwise local dates and a
    // default FeedForm.
    if (chkStandardRss.value)
        return WriteFeed(fileName, list, txturl.text, rfc822Now,
                         FeedForm{true, FeedSelfUrl(txturl.text, fileName),
                                  FeedGuidSeed(list, std::time(nullptr))});
    return WriteFeed(fileName, list, txturl.text, now, FeedForm{});
}

std::string frmSaveXml::WriteFeedFile(const std::string& fileName, const std::string& channelTitle,
                                      const std::string& items) {
    return WriteExportFile(fileName, FeedText(channelTitle, txturl.text, items));
}

void frmSaveXml::cmdSave_Click() {
    sFileName = text::TrimSpaces(txtFileName.text);
    if (!ValidateFeedInput()) return;
    // Any count ParseCount cannot give becomes 0, and a zero or negative count ends the save
    // silently, with no message.
    const int n =
        numeric::ParseCount(text::TrimSpaces(txtnoofrecord.text), -32768, 32767).value_or(0);
    if (n <= 0) return;
    // The form chosen is kept for the next opening (a failed write only loses that).
    if (!settingsFile.empty())
        profile::WriteString(settingsFile, kRssSection, std::string_view(kStandardKey),
                             std::string_view(chkStandardRss.value ? "1" : "0"));
    // Begin must come before the records are taken so the batch sees every one, and Report must
    // come after the last.
    batch.Begin(chkSkipRepeats.value);
    GetFeedArticles(n);
    lblUniqueness.caption = batch.Report();
    if (refresh) refresh();
    auto& messages = services_.Get<platform::MessageService>();
    // The feed is written only after the list is filled and the option saved, so a failed write
    // has already spent both.
    const std::string error = BuildFeedItems(sFileName);
    if (!error.empty()) {
        // The window stays open so that another file name can be tried.
        messages.Show(
            {engine::kAppTitle, error, platform::Buttons::Ok, platform::Icon::Critical, 1});
        return;
    }
    const platform::Answer a =
        messages.Show({engine::kAppTitle,
                       "File Saved as " + sFileName + "\r\n" + "Do you want to open it?",
                       platform::Buttons::YesNo, platform::Icon::Information, 1});
    if (a == platform::Answer::Yes) services_.Get<platform::ShellOpenService>().Open(sFileName);
    closed = true;
}

void frmSaveXml::cmdcancel_Click() {
    closed = true;
}

}  // namespace vm::exporter
