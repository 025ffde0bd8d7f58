/*
 * Implements the capture window's model. The Get command checks the address and starts a
 * navigation. Browser notifications update the progress bar and status text. The first document
 * completion after that navigation copies the title and body into the main window's boxes and
 * closes the window. waiting_ ties the capture to that navigation, and closed blocks every later
 * completion.
 */
#include "sources/frm_open_url.h"

#include "common/text.h"
#include "engine/config_page.h"
#include "platform/message_service.h"

namespace vm::sources {

frmOpenURL::frmOpenURL(const platform::Services& services, controls::TextBox& txtTitle,
                       controls::TextBox& txtArticle)
    : services_(services), txtTitle_(txtTitle), txtArticle_(txtArticle) {
    lblPrompt.caption = "Enter a URL to get contents from";
    lblNote.caption =
        "(Note:- Please make sure that the URL starts with \"http://\" or \"https://\")";
    txturl.text = "http://";
    cmdGet.picture = "pic1";
    lblGet.caption = "Get Contents";
    ProgressBar1.max = 100;
}

void frmOpenURL::Form_Load() {
    txturl.text = "http://";
    closed = false;
    captured = false;
    waiting_ = false;
    WebBrowser1.Stop();
}

void frmOpenURL::cmdGet_Click() {
    const std::string url = txturl.text;
    // Refuses the bare prefix and any address shorter than 16 by text::Length. The tests show that
    // this count is in code points rather than bytes.
    if (url == "http://" || text::Length(url) < 16) {
        services_.Get<platform::MessageService>().Show(
            platform::Message{engine::kAppTitle, "Please enter valid URL!!!", platform::Buttons::Ok,
                              platform::Icon::Critical, 1});
        return;
    }
    waiting_ = true;
    WebBrowser1.Navigate(url);
}

void frmOpenURL::WebBrowser1_ProgressChange(std::int32_t progress, std::int32_t maximum) {
    // Only a nonnegative progress strictly below the maximum is shown. 0/0, -1/50 and 50/50 leave
    // the bar as it was.
    if (progress >= 0 && maximum > progress) {
        ProgressBar1.max = maximum;
        ProgressBar1.value = progress;
    }
}

void frmOpenURL::WebBrowser1_StatusTextChange(const std::string& text) {
    statusMsg = text;
}

void frmOpenURL::WebBrowser1_DocumentComplete(const std::string& locationName,
                                              const std::string& bodyText) {
    // Ignores completions that come before any navigation or after the window has closed.
    if (!waiting_ || closed) return;
    waiting_ = false;
    txtTitle_.text = locationName;
    txtArticle_.text = WithCrLf(bodyText);
    captured = true;
    closed = true;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    // Reserves about one extra byte per 16 for CRs that are added.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // A CR followed by an LF is a single line end, so the LF is skipped rather than
            // doubled.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vm::sources
