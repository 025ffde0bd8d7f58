#pragma once
// frmOpenURL: the capture window. The user types a page address, the page
// loads in a visible browser, and at the first document-complete after the
// navigation the page's title and body text become the main window's title
// and contents, and the window closes.

#include <cstdint>
#include <string>

#include "controls/controls.h"
#include "controls/desktop_controls.h"
#include "platform/services.h"

namespace vm::sources {

class frmOpenURL {
  public:
    // A capture window writing into the main window's title and contents boxes.
    frmOpenURL(const platform::Services& services, controls::TextBox& txtTitle,
               controls::TextBox& txtArticle);

    // Loading: resets the address to "http://" and stops whatever the browser loads.
    void Form_Load();
    // "Get Contents": checks the address and navigates the browser to it unchanged.
    void cmdGet_Click();
    // The caption label of cmdGet forwards its click.
    void lblGet_Click() { cmdGet_Click(); }
    // Progress notification: updates the bar when 0 <= progress < maximum.
    void WebBrowser1_ProgressChange(std::int32_t progress, std::int32_t maximum);
    // Status-text notification: shows the text in the status panel "msg".
    void WebBrowser1_StatusTextChange(const std::string& text);
    // Document-complete notification with the browser's location name (the
    // page title) and the body's rendered text (any line ends). Only the
    // first one after a navigation captures; it closes the window.
    void WebBrowser1_DocumentComplete(const std::string& locationName, const std::string& bodyText);
    // The page could not be loaded: what the browser reports stands in for
    // its error page (the address as title, the description as text) and is
    // captured like any completed page.
    void WebBrowser1_NavigateError(const std::string& url, const std::string& description) {
        WebBrowser1_DocumentComplete(url, description);
    }
    // The close box: the window goes, nothing is taken over.
    void Form_Unload() { closed = true; }
    // Pointer over cmdGet or its caption label: the highlighted picture.
    void cmdGet_MouseMove() { cmdGet.picture = "pic2"; }
    // Pointer over the panel Picture1: the normal picture.
    void Picture1_MouseMove() { cmdGet.picture = "pic1"; }

    std::string caption = "Open URL to customize";  // window caption
    controls::Label lblPrompt;                      // "Enter a URL to get contents from"
    controls::Label lblNote;                        // the note about http:// and https://
    controls::TextBox txturl;                       // the page address
    controls::Image cmdGet;                         // the image button ("pic1" / "pic2")
    controls::Label lblGet;                         // its caption "Get Contents"
    controls::WebBrowser WebBrowser1;               // the visible browser
    controls::ProgressBar ProgressBar1;             // loading progress
    std::string statusMsg;                          // the status bar's panel keyed "msg"
    bool closed = false;    // the window has been closed (captured or close box)
    bool captured = false;  // the article was taken over

  private:
    const platform::Services& services_;
    controls::TextBox& txtTitle_;
    controls::TextBox& txtArticle_;
    bool waiting_ = false;  // a navigation was asked for and has not completed yet
};

// Text with every line end (CR LF, lone LF, lone CR) written as CR LF.
std::string WithCrLf(const std::string& text);

}  // namespace vm::sources
