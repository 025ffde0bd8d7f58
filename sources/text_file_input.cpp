/*
 * Lets the user pick a text file through the platform's open dialog and puts the file's whole
 * contents into the article box.
 */
#include "sources/text_file_input.h"

#include "engine/config_page.h"
#include "engine/text_file.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"

namespace vm::sources {

void BrowseTextFile(const platform::Services& services, controls::TextBox& txtArticle) {
    platform::FileDialogRequest request;
    request.title = kOpenTextFileTitle;
    request.filter = kTextFileFilter;
    request.defaultExt = "txt";
    const auto path = services.Get<platform::FileDialogService>().ShowOpen(request);
    if (!path) return;
    try {
        // The box is assigned only after ReadTextFile returns, so a thrown FileError leaves its
        // earlier text in place.
        txtArticle.text = engine::ReadTextFile(*path);
    } catch (const engine::FileError& e) {
        services.Get<platform::MessageService>().Show(platform::Message{
            engine::kAppTitle, "The file " + *path + " could not be read: " + e.what(),
            platform::Buttons::Ok, platform::Icon::Exclamation, 1});
    }
}

}  // namespace vm::sources
