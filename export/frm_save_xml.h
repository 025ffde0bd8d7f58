#pragma once
// The RSS export window frmSaveXml ("Save As XML file"): four fields, a save
// dialog, the check of the fields, and the feed of n records staged in the
// main window's article list.

#include <functional>
#include <string>

#include "controls/controls.h"
#include "export/batch_hooks.h"
#include "export/main_window_link.h"
#include "platform/services.h"

namespace vm::exporter {

class frmSaveXml {
  public:
    // A window that exports from `main`, reaching dialogs, messages and shell open through
    // services.
    frmSaveXml(const platform::Services& services, MainWindowLink& main);

    // Sets every field empty.
    void Form_Load();
    // Asks for the feed's file name with the save dialog.
    void lblBrowse_Click();
    // The browse image does what the label does.
    void Image1_Click() { lblBrowse_Click(); }
    // "Create XML File": checks, fills the article list, writes the feed, offers to open it.
    void cmdSave_Click();
    // The image of the create button does what the label does.
    void imgCmdSave_Click() { cmdSave_Click(); }
    // Closes the window.
    void cmdcancel_Click();
    // The cancel image does what the label does.
    void imgCmdCancel_Click() { cmdcancel_Click(); }

    // True when the four fields pass; otherwise shows the first failing message.
    bool ValidateFeedInput();
    // Fills the article list with up to n records from the current variant.
    void GetFeedArticles(int n);
    // Builds the items from the article list and writes the feed; returns "" or the write error.
    std::string BuildFeedItems(const std::string& fileName);
    // Assembles and writes the whole feed file; returns "" or the write error.
    std::string WriteFeedFile(const std::string& fileName, const std::string& channelTitle,
                              const std::string& items);

    std::string caption = "Save As XML file";  // window caption
    controls::Label lblBanner;                 // "Save As XML File"
    controls::TextBox txtFileName;             // "File Name:"
    controls::TextBox txtnoofrecord;           // "No. of record:"
    controls::TextBox txturl;                  // "URL:"
    controls::TextBox txtnoofchr;              // "No of characters in description:"
    controls::Label lblBrowse;                 // "Browse"
    controls::Label cmdSave;                   // "Create XML File"
    controls::Label cmdcancel;                 // "Cancel"
    std::string sFileName;                     // the feed path
    bool closed = false;                       // the window has been closed
    std::function<std::string()> now;          // date and time of an item (the local clock)
    // "Standard RSS 2.0": XML declaration, channel description, guids, RFC 822
    // dates and the self link; off by default, remembered in settingsFile.
    controls::CheckBox chkStandardRss;
    // The settings file that remembers the option ("" remembers nothing; set by the program).
    std::string settingsFile;
    std::function<std::string()> rfc822Now;   // date and time of an item in the standard form
    // Off by default: regenerate a variant identical to one already exported.
    controls::CheckBox chkSkipRepeats = SkipRepeatsBox();
    // The uniqueness line of the last export, shown in the window under its fields
    // (the confirmation keeps its own wording).
    controls::Label lblUniqueness;
    // Called once the line is set and before the confirmation is asked, so a view
    // shows the line while the question is open (set by the view).
    std::function<void()> refresh;
    BatchHooks batch;               // set by the program to watch the batch

  private:
    const platform::Services& services_;
    MainWindowLink& main_;
};

}  // namespace vm::exporter
