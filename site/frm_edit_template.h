#pragma once
// The template editor frmEditTemplate ("Edit Template"): one text box with
// the template open at sTemplatePath, and Save, Preview and Exit.

#include <functional>
#include <string>

#include "controls/controls.h"
#include "platform/services.h"
#include "site/frm_preview.h"

namespace vm::site {

class frmEditTemplate {
  public:
    // An editor of the template file sTemplatePath in appFolder's templates folder.
    frmEditTemplate(const platform::Services& services, std::string appFolder,
                    std::string sTemplatePath);

    // Opens the template (created empty when missing) into txtEditTemp.
    void Form_Load();
    // Saves the text back to the template file and says so.
    void cmdSave_Click();
    // The save images do what the label does.
    void imgCmdSave_Click() { cmdSave_Click(); }
    void imgSave_Click() { cmdSave_Click(); }
    // Writes the text (unsaved changes included) to the preview file and shows the preview.
    void cmdPreview_Click();
    // The preview image does what the label does.
    void imgcmdPreview_Click() { cmdPreview_Click(); }
    // Closes the editor; unsaved changes are lost.
    void cmdExit_Click();
    // The exit images do what the label does.
    void imgExit_Click() { cmdExit_Click(); }
    void imgCmdExit_Click() { cmdExit_Click(); }

    // Writes txtEditTemp to "temp.htm" in the application folder and sets
    // sPreviewPath; returns "" or the write error.
    std::string WritePreviewFile();

    std::string caption = "Edit Template";  // window caption
    controls::Label lblBanner;              // "Configuration"
    controls::TextBox txtEditTemp;          // the template's text
    controls::Label cmdSave;                // "Save"
    controls::Label cmdPreview;             // "Preview"
    controls::Label cmdExit;                // "Exit"
    std::string sTemplatePath;              // the template file being edited
    std::string sPreviewPath;               // the preview file, once written
    bool closed = false;                    // the editor has been closed
    // Shows the preview window modally (set by the view; a test drives the model instead).
    std::function<void(frmPreview&)> showPreview;

  private:
    const platform::Services& services_;
    std::string appFolder_;
};

}  // namespace vm::site
