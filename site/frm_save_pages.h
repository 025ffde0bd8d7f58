#pragma once
// The save-pages window frmSavePages ("Save Content Options"): the web-site
// settings as editable fields on two tabs, the output-folder picker, the
// template selector with its editor, saving the settings to config.txt, and
// starting a site build. The settings live only in the controls.

#include <functional>
#include <string>

#include "controls/controls.h"
#include "export/batch_hooks.h"
#include "export/main_window_link.h"
#include "platform/message_service.h"
#include "platform/services.h"
#include "site/frm_edit_template.h"
#include "site/site_settings.h"

namespace vm::site {

class frmSavePages {
  public:
    // A window on the application folder that builds from `main`.
    frmSavePages(std::string appFolder, const platform::Services& services,
                 exporter::MainWindowLink& main);

    // Lists the templates, reads config.txt, shows the first tab, empties the output folder.
    void Form_Load();
    // Fills the template selector, then applies config.txt from folder.
    void LoadSiteSettings(const std::string& folder);
    // Fills the template selector from the templates folder (creating a missing folder
    // and telling the user) and selects the first entry.
    void ListTemplates();
    // Applies folder's config.txt to the fields (nothing when it is missing).
    void ReadConfigFile(const std::string& folder);

    // Output folder = the folder picker's choice ("" when cancelled).
    void cmdConfigBrowseOutputFolder_Click();
    // The browse image does what the button does.
    void Image3_Click() { cmdConfigBrowseOutputFolder_Click(); }
    // Opens the selected template (name trimmed) in the editor.
    void lblEditTemplate_Click();
    // The edit images do what the link does.
    void Image1_Click() { lblEditTemplate_Click(); }
    void Image4_Click() { lblEditTemplate_Click(); }
    // Opens the address of more templates (SETTINGS.INI, URL, TemplateUrl) in the browser.
    void lblGetMoreTemplates_Click();
    // The image beside the link does what the link does.
    void Image2_Click() { lblGetMoreTemplates_Click(); }
    // "Save Contents": checks and saves the settings.
    void cmdSave_Click();
    // The save image does what the button does.
    void imgCmdSave_Click() { cmdSave_Click(); }
    // "Gen. WebPage": checks, saves, asks and builds the site.
    void cmdGenwebpages_Click();
    // The generate image does what the button does.
    void imgcmdGenwebpages_Click() { cmdGenwebpages_Click(); }
    // Closes the window; nothing is saved.
    void cmdcancel_Click();
    // The cancel image does what the button does.
    void imgCmdCancel_Click() { cmdcancel_Click(); }

    // True when the settings may be saved or used; otherwise shows the first failing message.
    bool ValidateSiteSettings();
    // Writes the fields to config.txt; a failure is shown and false returned.
    bool SaveSiteSettings();
    // Runs the page writer with the fields' settings and opens the result.
    void GenerateWebSite();
    // The folder picker with the given title; "" when the user cancels.
    std::string BrowseForFolder(const std::string& title);

    // The fourteen settings as the fields hold them now.
    SiteSettings CurrentSettings() const;
    // Puts settings into the fields (the template only when the selector lists it).
    void ShowSettings(const SiteSettings& s);

    std::string caption = "Save Content Options";    // window caption
    controls::Label lblBanner;                       // "Save Content Options"
    controls::TabControl SSTab1;                     // "General Settings", "Custom Content"
    controls::TextBox txtConfigOutputFolder;         // "Output Folder:"
    controls::Label cmdConfigBrowseOutputFolder;     // "Browse"
    controls::ComboBox cmbConfigTemplates;           // "Template:"
    controls::Label lblEditTemplate;                 // "Edit"
    controls::Label lblGetMoreTemplates;             // "Click here to get more templates"
    controls::TextBox txtConfigFileExtension;        // "File Extension:"
    controls::TextBox txtConfigReplaceChar;          // "Replace space by: "
    controls::CheckBox chkConfigFileNamesSmallCase;  // lower-case link names
    controls::CheckBox chkConfigCreateSiteMap;       // write a site map
    controls::CheckBox chkConfigCreateIndex;         // write a home page
    controls::TextBox txtConfigLinkCount;            // "Number of links in menu per page:"
    controls::TextBox txtConfigNoOfpage;             // "Number of pages to generate:"
    controls::TextBox txtNavigationLinkName;         // "Navigation Link Name: "
    controls::TextBox txtTopCode;                    // "Ad code for top of the page"
    controls::TextBox txtLeftCode;                   // "Ad code for the left of the page"
    controls::TextBox txtRightCode;                  // "Ad code for the right of the page"
    controls::TextBox txtBottomCode;  // "Copyright and other content for the bottom..."
    controls::Label cmdcancel;        // "Cancel"
    controls::Label cmdSave;          // "Save Contents"
    controls::Label cmdGenwebpages;   // "Gen. WebPage"
    controls::ProgressBar prgBuild;   // progress of a build of many pages
    bool enabled = true;              // the window accepts input
    bool hourglass = false;           // the mouse pointer shows the hourglass
    bool closed = false;              // the window has been closed
    std::string sTemplatePath;        // the template last opened in the editor
    // Shows the editor modally (set by the view; a test drives the model instead).
    std::function<void(frmEditTemplate&)> showEditTemplate;
    // Called when the window's state changes in the middle of a handler (the
    // window disabled for a build, build progress), so a view can show it.
    std::function<void()> refresh;
    // Files a build must write before the progress bar is shown.
    int progressThreshold = 50;
    // Off by default: regenerate a variant identical to one already on a page.
    controls::CheckBox chkSkipRepeats = exporter::SkipRepeatsBox();
    // The uniqueness line of the last build, shown in the window (no message of its own).
    controls::Label lblUniqueness;
    exporter::BatchHooks batch;     // set by the program to watch the batch

  private:
    void Notice(const std::string& caption, const std::string& text, platform::Icon icon);

    std::string appFolder_;
    const platform::Services& services_;
    exporter::MainWindowLink& main_;
};

}  // namespace vm::site
