/*
 * Holds the template editor's state. Form_Load reads the template at sTemplatePath into the text
 * box and Save writes the box back to that file. Preview writes the box to a preview file in the
 * application folder and passes a loaded frmPreview to the showPreview callback. Exit only sets
 * closed. Write errors are reported through the message service and stop the action.
 */
#include "site/frm_edit_template.h"

#include <filesystem>

#include "engine/config_page.h"
#include "export/export_file.h"
#include "platform/message_service.h"
#include "site/templates.h"

namespace vm::site {

frmEditTemplate::frmEditTemplate(const platform::Services& services, std::string appFolder,
                                 std::string templatePath)
    : sTemplatePath(std::move(templatePath)),
      services_(services),
      appFolder_(std::move(appFolder)) {
    lblBanner.caption = "Configuration";
    txtEditTemp.multiLine = true;
    cmdSave.caption = "Save";
    cmdPreview.caption = "Preview";
    cmdExit.caption = "Exit";
}

void frmEditTemplate::Form_Load() {
    txtEditTemp.text = ReadTemplateFile(sTemplatePath);
    closed = false;
}

void frmEditTemplate::cmdSave_Click() {
    auto& messages = services_.Get<platform::MessageService>();
    const std::string error = exporter::WriteExportFile(sTemplatePath, txtEditTemp.text);
    if (!error.empty()) {
        messages.Show(
            {engine::kAppTitle, error, platform::Buttons::Ok, platform::Icon::Critical, 1});
        return;
    }
    messages.Show({"Message", "Template has been Saved", platform::Buttons::Ok,
                   platform::Icon::Information, 1});
}

std::string frmEditTemplate::WritePreviewFile() {
    const std::string path = PreviewFilePath(appFolder_);
    const std::string error = exporter::WriteExportFile(path, txtEditTemp.text);
    // On a failed write sPreviewPath keeps its earlier value.
    if (error.empty()) sPreviewPath = path;
    return error;
}

void frmEditTemplate::cmdPreview_Click() {
    const std::string error = WritePreviewFile();
    if (!error.empty()) {
        services_.Get<platform::MessageService>().Show(
            {engine::kAppTitle, error, platform::Buttons::Ok, platform::Icon::Critical, 1});
        return;
    }
    // The preview lives only for this call, so showPreview must finish with it before returning;
    // with no callback the file is written but nothing is shown.
    frmPreview preview(sPreviewPath);
    preview.Form_Load();
    if (showPreview) showPreview(preview);
}

void frmEditTemplate::cmdExit_Click() {
    closed = true;
}

}  // namespace vm::site
