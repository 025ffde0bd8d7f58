// Opens every view of the site and export windows in a real window (under
// Xvfb in the tests), checks what they show, and closes them again.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "export/frm_save_xml.h"
#include "export/frm_sql.h"
#include "export/views/export_views.h"
#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_services.h"
#include "site/frm_save_pages.h"
#include "site/views/site_views.h"

namespace fs = std::filesystem;
using namespace vm;

namespace {

// Counts failed checks across all views. A nonzero count makes the exit code 1.
int failures = 0;

void Expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

// The modal dialog on top, or null.
wxDialog* TopModal() {
    // Returns the first shown modal dialog in the top-level window list.
    for (wxWindow* w : wxTopLevelWindows) {
        auto* d = dynamic_cast<wxDialog*>(w);
        if (d && d->IsModal() && d->IsShown()) return d;
    }
    return nullptr;
}

// Runs `check` on the top modal dialog after a short while, then closes it.
// A dialog still open after 20 s counts as a failure and is closed.
class Closer : public wxTimer {
  public:
    // Ticks every 200 ms, so 100 ticks make the 20-second limit.
    Closer(std::string name, std::function<bool(wxDialog*)> check)
        : name_(std::move(name)), check_(std::move(check)) {
        Start(200);
    }
    void Notify() override {
        wxDialog* d = TopModal();
        ++ticks_;
        // Ticks with no dialog yet still count toward the limit.
        if (!d) return;
        // The dialog is closed as soon as the check passes. Past 100 ticks it is closed anyway,
        // and a failure is recorded under the name.
        if (check_(d) || ticks_ > 100) {
            Expect(ticks_ <= 100, name_.c_str());
            Stop();
            d->EndModal(wxID_CANCEL);
        }
    }

  private:
    std::string name_;
    std::function<bool(wxDialog*)> check_;
    int ticks_ = 0;
};

// Searches the child windows depth-first for the first one of type T. Returns null if there is
// none.
template <class T>
T* FindChild(wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(c)) return t;
        if (auto* t = FindChild<T>(c)) return t;
    }
    return nullptr;
}

class SmokeApp : public wxApp {
  public:
    // Defers Run with CallAfter so the modal dialogs are shown inside the main loop that OnRun
    // starts.
    bool OnInit() override {
        // A folder name with a blank, "#" and "%" that a file URL has to escape.
        app_ = fs::temp_directory_path() / ("vm-views smoke #%41-" + std::to_string(::getpid()));
        fs::create_directories(app_ / "templates");
        // The checks below expect three templates from this folder, among them classic.htm and
        // minimal.htm.
        for (const auto& e : fs::directory_iterator(VM_TEMPLATES_DIR))
            fs::copy_file(e.path(), app_ / "templates" / e.path().filename());
        CallAfter([this] { Run(); });
        return true;
    }
    int OnExit() override {
        fs::remove_all(app_);
        return 0;
    }

  private:
    // Each block creates a model, arms a Closer and shows the view modally. The Closer is
    // destroyed at the end of its block, before the next view opens.
    void Run() {
        platform::fake::FakeServices fakes;
        platform::fake::FakeDesktopServices desktop(fakes.services);
        exporter::ArticleControls main;
        main.txtTitle.text = "Title";
        main.txtArticle.text = "Body";
        auto link = main.Link({[] { return std::string("T"); }, [] { return std::string("B"); }});
        {
            site::frmSavePages m(app_.string(), fakes.services, link);
            Closer c("save_pages", [](wxDialog* d) {
                auto* choice = FindChild<wxChoice>(d);
                return choice && choice->GetCount() == 3 && d->GetTitle() == "Save Content Options";
            });
            site::views::ShowSavePagesWindow(nullptr, m);
            Expect(m.cmbConfigTemplates.items.size() == 3, "templates listed");
        }
        {
            site::frmEditTemplate ed(fakes.services, app_.string(),
                                     (app_ / "templates/classic.htm").string());
            ed.Form_Load();
            ed.txtEditTemp.text =
                "<html><head><title>Preview of #TITLE#</title></head>"
                "<body><h1>#TITLE#</h1></body></html>";
            // Writes the edited text to the preview file whose path the preview model then loads.
            ed.WritePreviewFile();
            site::frmPreview p(ed.sPreviewPath);
            p.Form_Load();
            // The caption follows the title the page reports.
            Closer c("preview", [&p](wxDialog* d) {
                // The title keeps #TITLE# literally. The check only expects "Preview: " put in
                // front of the title the page reports, in both the dialog and the model.
                return d->GetTitle() == "Preview: Preview of #TITLE#" &&
                       p.caption == "Preview: Preview of #TITLE#";
            });
            site::views::ShowPreviewWindow(nullptr, p);
        }
        {
            site::frmEditTemplate ed(fakes.services, app_.string(),
                                     (app_ / "templates/minimal.htm").string());
            ed.Form_Load();
            Closer c("edit_template", [](wxDialog* d) { return d->GetTitle() == "Edit Template"; });
            site::views::ShowEditTemplateWindow(nullptr, ed);
        }
        {
            exporter::frmSql m(fakes.services, link);
            Closer c("sql", [](wxDialog* d) { return d->GetTitle() == "Save as SQL File"; });
            exporter::views::ShowSqlWindow(nullptr, m);
        }
        {
            exporter::frmSaveXml m(fakes.services, link);
            Closer c("xml", [](wxDialog* d) { return d->GetTitle() == "Save As XML file"; });
            exporter::views::ShowSaveXmlWindow(nullptr, m);
        }
        // ExitMainLoop ends OnRun, after which main reads exitCode_.
        std::printf("%s\n", failures ? "views smoke: failed" : "views smoke: ok");
        ExitMainLoop();
        exitCode_ = failures ? 1 : 0;
    }

  public:
    int exitCode_ = 1;

  private:
    fs::path app_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(SmokeApp);

// Drives the app by hand so the exit code set in Run can be returned after OnExit has removed the
// folder.
int main(int argc, char** argv) {
    wxEntryStart(argc, argv);
    auto* app = static_cast<SmokeApp*>(wxTheApp);
    if (!app->CallOnInit()) return 1;
    app->OnRun();
    const int code = app->exitCode_;
    app->OnExit();
    wxEntryCleanup();
    return code;
}
