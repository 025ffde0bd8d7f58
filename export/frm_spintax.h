#pragma once
// The spintax export window frmSpintax ("Save As Spintax File"): the file
// name with a Browse button, and the export of the article with its stored
// alternatives as spintax, after which it offers to open the file.

#include <functional>
#include <string>

#include "controls/controls.h"
#include "platform/services.h"

namespace vm::exporter {

// Message when the file name is empty.
inline constexpr const char* kSpintaxNoFileName = "Please enter file name";

class frmSpintax {
  public:
    // A window that writes the text makeSpintax gives (the article as
    // spintax; it may throw std::exception, whose text is then shown).
    frmSpintax(const platform::Services& services, std::function<std::string()> makeSpintax);

    // Empties the file name and opens the window.
    void Form_Load();
    // Asks for the file name with the save dialog.
    void lblBrowse_Click();
    // "Create Spintax File": checks the name, writes, and offers to open the file.
    void cmdSave_Click();
    // Closes the window without writing anything.
    void cmdcancel_Click();

    std::string caption = "Save As Spintax File";  // window caption
    controls::Label lblBanner;                     // "Save As Spintax File"
    controls::TextBox txtFileName;                 // "File Name:"
    controls::Label lblBrowse;                     // "Browse"
    controls::Label cmdSave;                       // "Create Spintax File"
    controls::Label cmdcancel;                     // "Cancel"
    controls::Label lblNote;                       // what the file will hold
    bool closed = false;                           // the window has been closed

  private:
    const platform::Services& services_;
    std::function<std::string()> makeSpintax_;
};

}  // namespace vm::exporter
