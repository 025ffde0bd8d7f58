#pragma once
// Small control kinds of the synonym windows that the shared control set
// does not have.

#include <string>

#include "controls/controls.h"

namespace vm::synonyms {

// An image drawn from the window's image list ("pic1" normal, "pic2" highlighted).
struct ImageBox : controls::Control {
    std::string picture = "pic1";  // key of the picture shown
};

// The picture keys of the synonym windows' image lists.
inline constexpr const char* kPicNormal = "pic1";
inline constexpr const char* kPicHover = "pic2";

}  // namespace vm::synonyms
