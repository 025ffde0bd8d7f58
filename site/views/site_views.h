#pragma once
// The wx views of the save-pages window, the template editor and the
// template preview. ShowSavePagesWindow loads the model, wires the editor and
// preview hooks to their views and runs the window modally.

class wxWindow;

namespace vm::site {
class frmSavePages;
class frmEditTemplate;
class frmPreview;
}  // namespace vm::site

namespace vm::site::views {

// Shows frmSavePages modally until the model closes or the user closes the window.
void ShowSavePagesWindow(wxWindow* parent, frmSavePages& model);
// Shows the loaded template editor modally; its Preview opens the preview view.
void ShowEditTemplateWindow(wxWindow* parent, frmEditTemplate& model);
// Shows the loaded preview modally: a web view on the preview file, the caption following its
// title.
void ShowPreviewWindow(wxWindow* parent, frmPreview& model);

}  // namespace vm::site::views
