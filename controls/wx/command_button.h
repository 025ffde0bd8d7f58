#pragma once
// A command label drawn over a button image, as one native push button.
// The picture is chosen by key from a small image list and the caption is
// drawn over it. Being a real button, it takes the keyboard focus (Tab),
// answers Enter and Space, and is named with its caption in the
// accessibility tree, so keyboard and screen-reader users reach it like any
// other button. Clicks and pointer moves are reported with whether they
// were over the caption text or elsewhere on the image; a press from the
// keyboard or an accessibility action counts as a press on the caption.

#include <wx/bitmap.h>
#include <wx/button.h>

#include <functional>
#include <map>
#include <string>

namespace vm::views {

// Pictures by key ("button_blue", "button_blue_hover", "pic1", "pic2").
using ImageList = std::map<std::string, wxBitmap>;

// The main window's button images, drawn here: a blue bar and its lit version.
const ImageList& MainButtonImages();
// The capture window's image list: "pic1" normal and "pic2" highlighted.
const ImageList& SmallButtonImages();
// The suggestions and confirm windows' image list: "pic1" a blue face, "pic2" its lighter form.
const ImageList& FaceButtonImages();

class CommandButton : public wxButton {
  public:
    // A button of the given size showing caption over the picture `picture` of images.
    CommandButton(wxWindow* parent, const std::string& caption, const wxSize& size,
                  const ImageList& images, const std::string& picture);

    // Shows another caption (also the button's accessible name).
    void SetCaption(const std::string& caption);
    // Shows another picture of the image list.
    void SetPicture(const std::string& key);
    // The caption shown.
    const std::string& Caption() const { return caption_; }
    // The picture key shown.
    const std::string& Picture() const { return picture_; }

    // Called with true when the press was on the caption text (or came
    // from the keyboard), false elsewhere on the image.
    std::function<void(bool onLabel)> onClick;
    // Called when the pointer moves, with true over the caption text.
    std::function<void(bool onLabel)> onHover;

    bool Enable(bool enable = true) override;

  private:
    void Redraw();
    bool OnLabel(const wxPoint& p) const;
    wxRect LabelRect() const;

    std::string caption_;
    std::string picture_;
    const ImageList& images_;
    wxSize size_;
    bool pointerPress_ = false;  // the press under way started with the pointer
    wxPoint pressAt_;            // where it started
};

}  // namespace vm::views
