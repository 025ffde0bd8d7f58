#pragma once
// The template preview window frmPreview: one browser showing the preview
// file; the caption follows the document's title.

#include <string>

namespace vm::site {

// Where the browser sits inside the window, in the window's units (twips).
struct BrowserPlace {
    int left = 0;    // from the window's left edge
    int top = 0;     // from the window's top edge
    int width = 0;   // browser width
    int height = 0;  // browser height
};

class frmPreview {
  public:
    // A preview of the file at sPreviewPath.
    explicit frmPreview(std::string sPreviewPath);

    // Navigates the browser to the preview file.
    void Form_Load();
    // The browser reported a new document title: the caption becomes "Preview: " + title.
    void WebBrowser1_TitleChange(const std::string& title);
    // The window was resized to width x height twips; a minimised window changes nothing.
    void Form_Resize(int width, int height, bool minimized);

    std::string caption = "Preview";  // window caption
    std::string address;              // what the browser WebBrowser1 shows
    BrowserPlace browser;             // where WebBrowser1 sits

  private:
    std::string previewPath_;
};

}  // namespace vm::site
