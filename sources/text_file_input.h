#pragma once
// Loading the article's contents from a text file ("Browse File").

#include "controls/controls.h"
#include "platform/services.h"

namespace vm::sources {

// The dialog title of "Browse File".
inline constexpr const char* kOpenTextFileTitle = "Select a text file to open";
// The file types of the text-file dialogs: text files first, all files second.
inline constexpr const char* kTextFileFilter = "*.txt Text Files|*.txt|*.* All Files|*.*";

// cmdBrowseTextFile_Click: asks for a file with the open dialog and replaces
// txtArticle's text with the whole file ("" for a missing or empty file).
// A cancelled dialog leaves the box as it was; a file that exists but cannot
// be read is reported in a message box (caption: the application title) and
// leaves the box as it was too. txtTitle is never touched.
void BrowseTextFile(const platform::Services& services, controls::TextBox& txtArticle);

}  // namespace vm::sources
