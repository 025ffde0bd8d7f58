/*
 * Holds the preview window's state: the browser address, a caption that follows the page title,
 * and the browser's size on resize.
 */
#include "site/frm_preview.h"

#include <algorithm>

namespace vm::site {

frmPreview::frmPreview(std::string sPreviewPath) : previewPath_(std::move(sPreviewPath)) {}

void frmPreview::Form_Load() {
    address = previewPath_;
}

void frmPreview::WebBrowser1_TitleChange(const std::string& title) {
    caption = "Preview: " + title;
}

void frmPreview::Form_Resize(int width, int height, bool minimized) {
    if (minimized) return;
    // Example: a 5000 by 4000 window gives a 4900 by 3490 browser; results below zero become zero.
    browser = {0, 0, std::max(0, width - 100), std::max(0, height - 510)};
}

}  // namespace vm::site
