#pragma once
// The viewer's icon (the hicolor theme's "bookviewer"), carried inside the
// program so that a book's shortcut has its icon even where the book travels
// without an installed viewer.

#include <string_view>

namespace bv::viewer {

// The icon's name in the icon theme, as a desktop entry's Icon key names it.
inline constexpr const char* kViewerIconName = "bookviewer";

// The scalable icon, an SVG document.
std::string_view ViewerIconSvg();

}  // namespace bv::viewer
