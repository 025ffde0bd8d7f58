/*
 * Draws the button pictures at run time and implements CommandButton, a panel that paints one
 * chosen picture, scaled to the panel's size, with a bold centred caption on top. Each image list
 * is built once, on its first call, into a function-local static and is handed out by reference. A
 * button keeps only a reference to its list, which the statics outlive. Pointer moves and
 * left-button releases are passed to onHover and onClick with a flag that tells whether the point
 * lies inside the caption's text rectangle, which LabelRect measures afresh each time.
 */
#include "shell/views/command_button.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <memory>

namespace vm::shell::views {

namespace {

// Captions are held as UTF-8 std::string and converted here for wx calls.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}

// A rounded bar with a vertical gradient from top to bottom and a thin rim.
wxBitmap DrawBar(const wxSize& size, const wxColour& top, const wxColour& bottom,
                 const wxColour& rim) {
    // Every pixel's alpha starts at zero, so the corners outside the rounded shape stay
    // transparent in the finished bitmap.
    wxImage image(size);
    image.InitAlpha();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            image.SetAlpha(x, y, 0);
    wxBitmap bmp(image);
    wxMemoryDC dc(bmp);
    // If no graphics context can be made, nothing is drawn and the bitmap is returned fully
    // transparent.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        // The corner radius is a third of the height, about 11.3 px for the 34 px main buttons.
        const double r = size.y / 3.0;
        wxGraphicsPath path = gc->CreatePath();
        // The shape is inset by 1 px on every side so the 1 px rim is drawn inside the bitmap
        // rather than clipped at its edge.
        path.AddRoundedRectangle(1, 1, size.x - 2, size.y - 2, r);
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, size.y, top, bottom));
        gc->SetPen(wxPen(rim, 1));
        gc->DrawPath(path);
        // A soft shine on the upper half.
        wxGraphicsPath shine = gc->CreatePath();
        // For a 34 px bar the shine starts 3 px in and 2 px down, is 16 px tall (34 / 2 - 1) and
        // has slightly tighter corners than the bar.
        shine.AddRoundedRectangle(3, 2, size.x - 6, size.y / 2.0 - 1, r * 0.8);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(gc->CreateLinearGradientBrush(
            0, 0, 0, size.y / 2.0, wxColour(255, 255, 255, 110), wxColour(255, 255, 255, 20)));
        gc->DrawPath(shine);
    }
    // Deselecting the bitmap from the memory DC before returning leaves bmp holding the finished
    // drawing and free to be copied.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

}  // namespace

const ImageList& MainButtonImages() {
    static const ImageList images = {
        {"button_blue", DrawBar(wxSize(150, 34), wxColour(74, 128, 201), wxColour(26, 70, 140),
                                wxColour(18, 48, 100))},
        {"button_blue_hover", DrawBar(wxSize(150, 34), wxColour(120, 180, 250),
                                      wxColour(40, 110, 210), wxColour(250, 200, 60))},
    };
    return images;
}

const ImageList& SmallButtonImages() {
    static const ImageList images = {
        {"pic1", DrawBar(wxSize(130, 30), wxColour(90, 160, 90), wxColour(40, 110, 40),
                         wxColour(30, 80, 30))},
        {"pic2", DrawBar(wxSize(130, 30), wxColour(140, 210, 140), wxColour(60, 150, 60),
                         wxColour(250, 200, 60))},
    };
    return images;
}

CommandButton::CommandButton(wxWindow* parent, const std::string& caption, const wxSize& size,
                             const ImageList& images, const std::string& picture)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      caption_(caption),
      picture_(picture),
      images_(images) {
    // The paint handler clears and fills the whole client area itself, which wxAutoBufferedPaintDC
    // needs this background style for.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &CommandButton::OnPaint, this);
    // Moves are reported even while the button is disabled; releases reach onClick only while it
    // is enabled.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (onHover) onHover(OnLabel(e.GetPosition()));
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        if (IsEnabled() && onClick) onClick(OnLabel(e.GetPosition()));
    });
}

void CommandButton::SetCaption(const std::string& caption) {
    // Returning early when nothing changed means that repeated Sync calls do not trigger a repaint
    // each time.
    if (caption == caption_) return;
    caption_ = caption;
    Refresh();
}

void CommandButton::SetPicture(const std::string& key) {
    if (key == picture_) return;
    picture_ = key;
    Refresh();
}

// Measures the caption in the bold form of the current font and centres it in the client area. For
// example, text 60×14 in a 150×34 panel gives the rectangle (45, 10, 60, 14).
wxRect CommandButton::LabelRect() {
    wxClientDC dc(this);
    dc.SetFont(GetFont().Bold());
    const wxSize text = dc.GetTextExtent(W(caption_));
    const wxSize size = GetClientSize();
    return wxRect((size.x - text.x) / 2, (size.y - text.y) / 2, text.x, text.y);
}

bool CommandButton::OnLabel(const wxPoint& p) {
    return LabelRect().Contains(p);
}

void CommandButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    // A key missing from the list, or a bad bitmap, leaves only the background and the caption
    // painted.
    const auto it = images_.find(picture_);
    if (it != images_.end() && it->second.IsOk()) {
        wxImage img = it->second.ConvertToImage();
        // A copy of the picture is rescaled to the client size on every paint, and it is turned to
        // greyscale when the button is disabled.
        if (img.GetSize() != size) img.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
        if (!IsEnabled()) img = img.ConvertToGreyscale();
        dc.DrawBitmap(wxBitmap(img), 0, 0, true);
    }
    dc.SetFont(GetFont().Bold());
    dc.SetTextForeground(IsEnabled() ? *wxWHITE : wxColour(200, 200, 200));
    // The same rectangle serves for hit testing, so the clickable caption area matches the drawn
    // text.
    const wxRect r = LabelRect();
    dc.DrawText(W(caption_), r.GetTopLeft());
}

}  // namespace vm::shell::views
