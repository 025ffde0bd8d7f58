/*
 * Implements the spintax export window. Form_Load empties the name, the browse dialog fills it,
 * and cmdSave_Click asks makeSpintax_ for the text and writes it with WriteExportFile. A failure
 * to make the text or to write it ends in one critical message and leaves the window open. A
 * successful write offers to open the file and then closes the window.
 */
#include "export/frm_spintax.h"

#include <exception>

#include "common/text.h"
#include "engine/config_page.h"
#include "export/export_file.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/shell_open_service.h"

namespace vm::exporter {

frmSpintax::frmSpintax(const platform::Services& services, std::function<std::string()> makeSpintax)
    : services_(services), makeSpintax_(std::move(makeSpintax)) {
    lblBanner.caption = "Save As Spintax File";
    lblBrowse.caption = "Browse";
    cmdSave.caption = "Create Spintax File";
    cmdcancel.caption = "Cancel";
    lblNote.caption =
        "Every word with stored alternatives is written as {word|alternative|...}; braces, bars "
        "and backslashes of the text are escaped with a backslash.";
}

void frmSpintax::Form_Load() {
    txtFileName.text.clear();
    closed = false;
}

void frmSpintax::lblBrowse_Click() {
    platform::FileDialogRequest req;
    req.title = "Save this content";
    req.filter = "*.txt Spintax Files|*.txt|*.* All Files|*.*";
    req.defaultExt = "txt";
    // The dialog starts from the untrimmed field text.
    req.fileName = txtFileName.text;
    if (auto chosen = services_.Get<platform::FileDialogService>().ShowSave(req))
        txtFileName.text = *chosen;
}

void frmSpintax::cmdSave_Click() {
    auto& messages = services_.Get<platform::MessageService>();
    const std::string file = text::TrimSpaces(txtFileName.text);
    if (file.empty()) {
        messages.Show(
            {"Message", kSpintaxNoFileName, platform::Buttons::Ok, platform::Icon::Information, 1});
        return;
    }
    std::string error;
    // The text is made inside the try, so a std::exception from makeSpintax_ or from the write is
    // shown like a returned write error; other exception types are not caught.
    try {
        error = WriteExportFile(file, makeSpintax_());
    } catch (const std::exception& e) {
        error = std::string("The spintax could not be made: ") + e.what();
    }
    if (!error.empty()) {
        messages.Show(
            {engine::kAppTitle, error, platform::Buttons::Ok, platform::Icon::Critical, 1});
        return;
    }
    const platform::Answer a =
        messages.Show({engine::kAppTitle, "File Saved as " + file + "\r\nDo you want to open it?",
                       platform::Buttons::YesNo, platform::Icon::Information, 1});
    if (a == platform::Answer::Yes) services_.Get<platform::ShellOpenService>().Open(file);
    // The window closes after a successful write whether or not the file was opened.
    closed = true;
}

void frmSpintax::cmdcancel_Click() {
    closed = true;
}

}  // namespace vm::exporter
