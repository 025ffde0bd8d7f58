#pragma once
// A command label drawn over a button image, as one widget. The picture is
// chosen by key from a small image list; clicks and pointer moves are
// reported with whether they were over the label's text or elsewhere on the
// image, so the window model can tell the label from its image.

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <functional>
#include <map>
#include <string>

namespace vm::shell::views {

// Pictures by key ("button_blue", "button_blue_hover", "pic1", "pic2").
using ImageList = std::map<std::string, wxBitmap>;

// The main window's button images, drawn here: a blue bar and its lit version.
const ImageList& MainButtonImages();
// The capture window's image list: "pic1" normal and "pic2" highlighted.
const ImageList& SmallButtonImages();

class CommandButton : public wxPanel {
  public:
    // A button of the given size showing caption over the picture `picture` of images.
    CommandButton(wxWindow* parent, const std::string& caption, const wxSize& size,
                  const ImageList& images, const std::string& picture);

    // Shows another caption.
    void SetCaption(const std::string& caption);
    // Shows another picture of the image list.
    void SetPicture(const std::string& key);
    // The caption shown.
    const std::string& Caption() const { return caption_; }

    // Called with true when the click was on the caption text, false elsewhere.
    std::function<void(bool onLabel)> onClick;
    // Called when the pointer moves, with true over the caption text.
    std::function<void(bool onLabel)> onHover;

  private:
    void OnPaint(wxPaintEvent&);
    bool OnLabel(const wxPoint& p);
    wxRect LabelRect();

    std::string caption_;
    std::string picture_;
    const ImageList& images_;
};

}  // namespace vm::shell::views
