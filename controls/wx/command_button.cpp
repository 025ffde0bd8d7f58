/*
 * Draws rounded gradient button images into image lists built once, and implements CommandButton,
 * a native wxButton whose bitmap combines the chosen picture with a centred bold caption. Redraw
 * rebuilds that bitmap and the accessible name whenever the caption, the picture or the enabled
 * state changes. Mouse handlers remember where a pointer press began. When the button fires, that
 * point is tested against LabelRect to report whether the caption text was hit, and hovering is
 * reported the same way.
 */
#include "controls/wx/command_button.h"

#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <memory>

#include "controls/wx/accessible.h"

namespace vm::views {

namespace {

// std::string holds UTF-8, so the text is converted explicitly rather than through the current
// locale.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}

// A transparent image of the given size, ready for a graphics context.
wxBitmap Transparent(const wxSize& size) {
    // Every pixel starts fully transparent, so the corners outside the rounded shape stay
    // see-through.
    wxImage image(size);
    image.InitAlpha();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            image.SetAlpha(x, y, 0);
    return wxBitmap(image);
}

// A rounded bar with a vertical gradient from top to bottom and a thin rim.
wxBitmap DrawBar(const wxSize& size, const wxColour& top, const wxColour& bottom,
                 const wxColour& rim, double radius) {
    wxBitmap bmp = Transparent(size);
    wxMemoryDC dc(bmp);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        const double r = radius;
        wxGraphicsPath path = gc->CreatePath();
        // The rectangle is inset by 1 so the 1-pixel rim fits inside the bitmap.
        path.AddRoundedRectangle(1, 1, size.x - 2, size.y - 2, r);
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, size.y, top, bottom));
        gc->SetPen(wxPen(rim, 1));
        gc->DrawPath(path);
        // A soft shine on the upper half.
        wxGraphicsPath shine = gc->CreatePath();
        // The shine is inset 3 by 2, covers the upper half less one pixel, and uses 0.8 of the
        // radius, fading from white alpha 110 to 20.
        shine.AddRoundedRectangle(3, 2, size.x - 6, size.y / 2.0 - 1, r * 0.8);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(gc->CreateLinearGradientBrush(
            0, 0, 0, size.y / 2.0, wxColour(255, 255, 255, 110), wxColour(255, 255, 255, 20)));
        gc->DrawPath(shine);
    }
    // Detaches the bitmap from the DC so the returned bitmap can be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

// Removes the button's own padding and frame, so the drawn image is the button.
void Flatten(wxButton* b) {
    auto* widget = static_cast<GtkWidget*>(b->GetHandle());
    if (!widget) return;
    // One provider is created on first use and shared by all buttons; application priority makes
    // it override the theme's button style.
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        "button { padding: 0; margin: 0; border-width: 0;"
                                        " min-height: 0; min-width: 0; background: none;"
                                        " box-shadow: none; }",
                                        -1, nullptr);
        return p;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

const ImageList& MainButtonImages() {
    // Built on the first call and kept for the life of the program, so CommandButton may hold
    // references to these lists.
    static const ImageList images = {
        {"button_blue", DrawBar(wxSize(150, 34), wxColour(74, 128, 201), wxColour(26, 70, 140),
                                wxColour(18, 48, 100), 34 / 3.0)},
        {"button_blue_hover", DrawBar(wxSize(150, 34), wxColour(120, 180, 250),
                                      wxColour(40, 110, 210), wxColour(250, 200, 60), 34 / 3.0)},
    };
    return images;
}

const ImageList& SmallButtonImages() {
    static const ImageList images = {
        {"pic1", DrawBar(wxSize(130, 30), wxColour(90, 160, 90), wxColour(40, 110, 40),
                         wxColour(30, 80, 30), 10)},
        {"pic2", DrawBar(wxSize(130, 30), wxColour(140, 210, 140), wxColour(60, 150, 60),
                         wxColour(250, 200, 60), 10)},
    };
    return images;
}

const ImageList& FaceButtonImages() {
    static const ImageList images = {
        {"pic1", DrawBar(wxSize(150, 30), wxColour(40, 90, 200), wxColour(20, 50, 140),
                         wxColour(10, 30, 90), 4)},
        {"pic2", DrawBar(wxSize(150, 30), wxColour(120, 170, 255), wxColour(60, 120, 230),
                         wxColour(10, 30, 90), 4)},
    };
    return images;
}

// images_ is a reference, so the image list must outlive the button; the static lists above do.
// wxBU_NOTEXT is used because the caption is drawn into the bitmap.
CommandButton::CommandButton(wxWindow* parent, const std::string& caption, const wxSize& size,
                             const ImageList& images, const std::string& picture)
    : wxButton(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size,
               wxBORDER_NONE | wxBU_EXACTFIT | wxBU_NOTEXT),
      caption_(caption),
      picture_(picture),
      images_(images),
      size_(size) {
    Flatten(this);
    SetMinSize(size);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Redraw();
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        // Records where a pointer press began; Skip lets the native button still handle the press.
        pointerPress_ = true;
        pressAt_ = e.GetPosition();
        e.Skip();
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (onHover) onHover(OnLabel(e.GetPosition()));
        e.Skip();
    });
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) {
        if (onHover) onHover(OnLabel(e.GetPosition()));
        e.Skip();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // A press by pointer counts where it began; any other (keyboard,
        // accessibility action) is a press on the caption.
        const bool onLabel = !pointerPress_ || OnLabel(pressAt_);
        // Reset after each click, so a later keyboard press is not mistaken for the earlier
        // pointer press.
        pointerPress_ = false;
        if (IsEnabled() && onClick) onClick(onLabel);
    });
}

bool CommandButton::Enable(bool enable) {
    // Redraws only on a real change, to grey out the picture and dim the caption.
    const bool changed = wxButton::Enable(enable);
    if (changed) Redraw();
    return changed;
}

void CommandButton::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Redraw();
}

void CommandButton::SetPicture(const std::string& key) {
    if (key == picture_) return;
    picture_ = key;
    Redraw();
}

wxRect CommandButton::LabelRect() const {
    // A 1-by-1 memory DC is enough to measure the text. For example, a 60-by-16 caption on a
    // 150-by-34 button gives the rectangle (45, 9, 60, 16).
    wxBitmap probe(1, 1);
    wxMemoryDC dc(probe);
    dc.SetFont(GetFont().Bold());
    const wxSize text = dc.GetTextExtent(W(caption_));
    return wxRect((size_.x - text.x) / 2, (size_.y - text.y) / 2, text.x, text.y);
}

bool CommandButton::OnLabel(const wxPoint& p) const {
    return LabelRect().Contains(p);
}

void CommandButton::Redraw() {
    wxBitmap bmp = Transparent(size_);
    {
        wxMemoryDC dc(bmp);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            const auto it = images_.find(picture_);
            if (it != images_.end() && it->second.IsOk()) {
                wxImage img = it->second.ConvertToImage();
                // A picture of another size is scaled to the button, and a missing key leaves only
                // the caption drawn.
                if (img.GetSize() != size_) img.Rescale(size_.x, size_.y, wxIMAGE_QUALITY_HIGH);
                if (!IsEnabled()) img = img.ConvertToGreyscale();
                gc->DrawBitmap(wxBitmap(img), 0, 0, size_.x, size_.y);
            }
            gc->SetFont(GetFont().Bold(), IsEnabled() ? *wxWHITE : wxColour(225, 225, 225));
            const wxRect r = LabelRect();
            gc->DrawText(W(caption_), r.x, r.y);
        }
        dc.SelectObject(wxNullBitmap);
    }
    SetBitmap(bmp);
    // The same bitmap serves as the disabled image, so the greying drawn here is what shows.
    SetBitmapDisabled(bmp);
    // The name a screen reader speaks: the caption without the blanks that
    // only place it on the image.
    const auto first = caption_.find_first_not_of(' ');
    // Leading and trailing spaces are trimmed, so a caption of "  OK  " is announced as "OK".
    const std::string name =
        first == std::string::npos
            ? std::string()
            : caption_.substr(first, caption_.find_last_not_of(' ') - first + 1);
    SetName(W(name));
    SetAccessibleName(this, name);
}

}  // namespace vm::views
