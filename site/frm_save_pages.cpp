/*
 * Holds the save-pages dialog's state. Its controls hold every site setting, and CurrentSettings
 * and ShowSettings copy them to and from a SiteSettings value. Form_Load fills the template list,
 * overlays the saved configuration file and then clears the output folder. Save validates and
 * writes the settings. Gen. WebPage validates, asks before overwriting an existing home page,
 * saves, confirms the folder, runs the site build with a progress bar and closes the dialog.
 * Notices and questions are shown through the message service; the edit-template and refresh hooks
 * are optional callbacks set from outside.
 */
#include "site/frm_save_pages.h"

#include <algorithm>
#include <filesystem>

#include "common/appdir.h"
#include "common/text.h"
#include "engine/config_page.h"
#include "platform/folder_picker_service.h"
#include "platform/message_service.h"
#include "platform/program_service.h"
#include "platform/shell_open_service.h"
#include "shell/settings_file.h"
#include "site/page_writer.h"
#include "site/templates.h"

namespace vm::site {

frmSavePages::frmSavePages(std::string appFolder, const platform::Services& services,
                           exporter::MainWindowLink& main)
    : appFolder_(std::move(appFolder)), services_(services), main_(main) {
    lblBanner.caption = "Save Content Options";
    SSTab1.captions = {"General Settings", "Custom Content"};
    cmdConfigBrowseOutputFolder.caption = "Browse";
    lblEditTemplate.caption = "Edit";
    lblGetMoreTemplates.caption = "Click here to get more templates";
    chkConfigFileNamesSmallCase.caption = "Select this to make the file names lowercase";
    chkConfigCreateSiteMap.caption = "Generate site map of all the generated files";
    chkConfigCreateIndex.caption =
        "Select this to create a home page. The first page will be named \"index\"";
    for (auto* box : {&txtTopCode, &txtLeftCode, &txtRightCode, &txtBottomCode})
        box->multiLine = true;
    cmdcancel.caption = "Cancel";
    cmdSave.caption = "Save Contents";
    cmdGenwebpages.caption = "Gen. WebPage";
    prgBuild.visible = false;
    // Starting from a default SiteSettings gives every control a value before Form_Load reads the
    // configuration file.
    ShowSettings(SiteSettings{});  // the design defaults
}

// Shows a message with only an Ok button, using the given caption, text and icon.
void frmSavePages::Notice(const std::string& cap, const std::string& text, platform::Icon icon) {
    services_.Get<platform::MessageService>().Show({cap, text, platform::Buttons::Ok, icon, 1});
}

// Counts and the extension are kept as typed text here; they are checked only in
// ValidateSiteSettings.
SiteSettings frmSavePages::CurrentSettings() const {
    SiteSettings s;
    s.outputFolder = txtConfigOutputFolder.text;
    s.templateName = cmbConfigTemplates.Text();
    s.extension = txtConfigFileExtension.text;
    s.replaceChar = txtConfigReplaceChar.text;
    s.createIndex = chkConfigCreateIndex.value;
    s.lowerCaseNames = chkConfigFileNamesSmallCase.value;
    s.createSiteMap = chkConfigCreateSiteMap.value;
    s.linkCount = txtConfigLinkCount.text;
    s.pageCount = txtConfigNoOfpage.text;
    s.topCode = txtTopCode.text;
    s.leftCode = txtLeftCode.text;
    s.bottomCode = txtBottomCode.text;
    s.rightCode = txtRightCode.text;
    s.navLinkName = txtNavigationLinkName.text;
    return s;
}

void frmSavePages::ShowSettings(const SiteSettings& s) {
    txtConfigOutputFolder.text = s.outputFolder;
    // A name the templates folder no longer holds leaves the selection as it is.
    cmbConfigTemplates.Select(s.templateName);
    txtConfigFileExtension.text = s.extension;
    txtConfigReplaceChar.text = s.replaceChar;
    chkConfigCreateIndex.value = s.createIndex;
    chkConfigFileNamesSmallCase.value = s.lowerCaseNames;
    chkConfigCreateSiteMap.value = s.createSiteMap;
    txtConfigLinkCount.text = s.linkCount;
    txtConfigNoOfpage.text = s.pageCount;
    txtTopCode.text = s.topCode;
    txtLeftCode.text = s.leftCode;
    txtBottomCode.text = s.bottomCode;
    txtRightCode.text = s.rightCode;
    txtNavigationLinkName.text = s.navLinkName;
}

void frmSavePages::Form_Load() {
    // Templates are listed before the configuration file is read, so that ShowSettings can select
    // the saved template name among them.
    LoadSiteSettings(appFolder_);
    SSTab1.tab = 0;
    // The output folder is chosen afresh at every opening.
    txtConfigOutputFolder.text.clear();
    closed = false;
}

void frmSavePages::LoadSiteSettings(const std::string& folder) {
    ListTemplates();
    ReadConfigFile(folder);
}

// Refills the template combo. When the folder cannot be listed, it tries to create the folder and
// tells the user how that went, leaving the combo empty. Otherwise the first name is selected, so
// Text() returns it unless the configuration file names another.
void frmSavePages::ListTemplates() {
    cmbConfigTemplates.Clear();
    auto names = ListTemplateFiles(appFolder_);
    if (!names) {
        const std::string folder = TemplatesFolder(appFolder_);
        const std::string error = CreateTemplatesFolder(appFolder_);
        if (error.empty()) {
            Notice(engine::kAppTitle,
                   "The templates folder was missing and has been created:\r\n" + folder +
                       "\r\nPut your HTML templates there, or write one with Edit.",
                   platform::Icon::Information);
        } else {
            Notice(
                engine::kAppTitle,
                "The templates folder " + folder + " is missing and could not be created: " + error,
                platform::Icon::Critical);
        }
        return;
    }
    for (const auto& n : *names)
        cmbConfigTemplates.AddItem(n);
    if (!cmbConfigTemplates.items.empty()) cmbConfigTemplates.listIndex = 0;
}

void frmSavePages::ReadConfigFile(const std::string& folder) {
    // Starts from the current controls, and the controls are rewritten only when the read
    // succeeds.
    SiteSettings s = CurrentSettings();
    if (site::ReadConfigFile(folder, s)) ShowSettings(s);
}

std::string frmSavePages::BrowseForFolder(const std::string& title) {
    // When the picker gives no folder the result is an empty string, which clears the output
    // folder box.
    return services_.Get<platform::FolderPickerService>().PickFolder(title, "").value_or("");
}

void frmSavePages::cmdConfigBrowseOutputFolder_Click() {
    txtConfigOutputFolder.text = BrowseForFolder("Select Output Folder");
}

void frmSavePages::lblEditTemplate_Click() {
    const std::string name = text::TrimSpaces(cmbConfigTemplates.Text());
    // The trimmed name must pass IsPlainFileName before it is joined to the templates folder;
    // otherwise the user is asked to choose one.
    if (!IsPlainFileName(name)) {
        Notice("Message", "Please choose a template to edit", platform::Icon::Information);
        return;
    }
    sTemplatePath = TemplatePath(appFolder_, name);
    frmEditTemplate editor(services_, appFolder_, sTemplatePath);
    editor.Form_Load();
    // The editor is local, so showEditTemplate must be done with it before returning; without the
    // callback the template is only loaded.
    if (showEditTemplate) showEditTemplate(editor);
}

void frmSavePages::lblGetMoreTemplates_Click() {
    const std::string url =
        shell::ReadINISetting("URL", "TemplateUrl", shell::SettingsFilePath(appFolder_));
    // A blank or all-space TemplateUrl setting gives a notice instead of opening anything.
    if (text::TrimSpaces(url).empty()) {
        Notice(engine::kAppTitle,
               "No address for more templates is set (key TemplateUrl in section URL of "
               "SETTINGS.INI).",
               platform::Icon::Information);
        return;
    }
    services_.Get<platform::ShellOpenService>().Open(url);
}

bool frmSavePages::ValidateSiteSettings() {
    const SiteSettings s = CurrentSettings();
    // Count problems are checked only when the other settings pass, so the user sees one message
    // at a time.
    auto problem = SiteSettingsProblem(s);
    if (!problem) problem = SiteCountProblem(s);
    if (!problem) return true;
    Notice("Message", *problem, platform::Icon::Information);
    return false;
}

bool frmSavePages::SaveSiteSettings() {
    const std::string error = site::SaveSiteSettings(appFolder_, CurrentSettings());
    if (error.empty()) return true;
    Notice(engine::kAppTitle, error, platform::Icon::Critical);
    return false;
}

void frmSavePages::cmdSave_Click() {
    if (!ValidateSiteSettings()) return;
    if (!SaveSiteSettings()) return;
    Notice("Message", "Config setting has been saved", platform::Icon::Information);
}

void frmSavePages::GenerateWebSite() {
    auto& program = services_.Get<platform::ProgramService>();
    int lastShown = -1;
    // Builds with fewer than progressThreshold files leave the bar hidden. For larger builds the
    // bar follows every call, but the window repaints and events are processed only when done/step
    // changes or on the last file. With 1,000 files step is 10, which gives about 100 repaints.
    auto progress = [&](int done, int total) {
        if (total < progressThreshold) return;
        prgBuild.visible = true;
        prgBuild.min = 0;
        prgBuild.max = total;
        prgBuild.value = done;
        // Repaint about a hundred times per build, not for every file.
        const int step = std::max(1, total / 100);
        if (done / step != lastShown || done == total) {
            lastShown = done / step;
            if (refresh) refresh();
            program.ProcessPendingEvents();
        }
    };
    // The batch is begun before the build and reported after it, whether or not the build fails,
    // so the uniqueness line describes this run.
    batch.Begin(chkSkipRepeats.value);
    const SiteBuildResult r = site::GenerateWebSite(appFolder_, CurrentSettings(), main_, progress);
    lblUniqueness.caption = batch.Report();
    prgBuild.visible = false;
    if (!r.error.empty()) {
        Notice(engine::kAppTitle, r.error, platform::Icon::Critical);
        return;
    }
    // The line is shown in the window, not in a message of its own.
    if (refresh) refresh();
    // A page that cannot be opened is not reported.
    if (!r.openPath.empty()) services_.Get<platform::ShellOpenService>().Open(r.openPath);
}

void frmSavePages::cmdGenwebpages_Click() {
    // A validation failure is remembered, but the overwrite question is still asked when an index
    // file exists; either refusal returns before anything changes.
    const bool ok = ValidateSiteSettings();
    bool go = ok;
    const std::string& folder = txtConfigOutputFolder.text;
    if (!folder.empty()) {
        std::error_code ec;
        // With extension htm this checks for index.htm inside the output folder; an error while
        // checking counts as no file.
        const std::string home = appdir::Join(folder, "index." + txtConfigFileExtension.text);
        if (std::filesystem::is_regular_file(home, ec)) {
            const auto a = services_.Get<platform::MessageService>().Show(
                {engine::kAppTitle, "File already exist!!!! Do you wand to continue",
                 platform::Buttons::YesNo, platform::Icon::Critical, 1});
            if (a != platform::Answer::Yes) go = false;
        }
    }
    if (!go) return;

    // The dialog is disabled and shows an hourglass while the settings are saved and the site is
    // built.
    hourglass = true;
    enabled = false;
    if (refresh) refresh();
    // A failed save is reported inside SaveSiteSettings but does not stop the build.
    SaveSiteSettings();
    const auto a = services_.Get<platform::MessageService>().Show(
        {"Message", "Web pages will be generated in \r\n" + folder, platform::Buttons::OkCancel,
         platform::Icon::Information, 1});
    // Cancelling here skips the build, but the dialog still closes with the settings already
    // saved.
    if (a == platform::Answer::Ok) GenerateWebSite();
    hourglass = false;
    enabled = true;
    closed = true;
}

void frmSavePages::cmdcancel_Click() {
    // Closes without writing the controls' settings to the configuration file.
    closed = true;
}

}  // namespace vm::site
