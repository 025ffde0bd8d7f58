#pragma once
// frmMain: the main window of Verbamill as a window model. It works as a
// small wizard with an input stage (article and configuration panels) and a
// verify page; the Next / Go Back command moves between them and runs the
// token pass that fills the suggestions window. It owns the configuration
// page and the engine, the verify page's two boxes and its two commands,
// the article list the exporters use, and the menu of output commands.

#include <functional>
#include <string>
#include <string_view>

#include "controls/controls.h"
#include "controls/desktop_controls.h"
#include "engine/article_file.h"
#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/services.h"
#include "synonyms/main_window_link.h"

namespace vm::synonyms {
class frmSuggestions;
}

namespace vm::shell {

// The Next command's caption on the input stage (eight leading spaces).
inline constexpr const char* kNextCaption = "        Next";
// The Next command's caption after Next (eight leading spaces).
inline constexpr const char* kGoBackCaption = "        Go Back";
// Image-list keys of the button images.
inline constexpr const char* kButtonBlue = "button_blue";
inline constexpr const char* kButtonBlueHover = "button_blue_hover";

// Names of the stacked members, as BringToFront takes them.
inline constexpr const char* kInputStage = "pctMain(1)";  // input stage (menu, fraF)
inline constexpr const char* kVerifyPage = "pctMain(2)";  // verify page
inline constexpr const char* kPanelHost = "pctMain(0)";   // panel host inside fraF
inline constexpr const char* kArticlePanel = "Picture1";  // article panel
inline constexpr const char* kConfigPanel = "Picture2";   // configuration panel

// The wait window frmWait: one label, shown while a Cancel is being finished.
struct frmWait {
    controls::Label lblWait;  // "Please Wait ....."
    bool visible = false;     // shown
    frmWait() { lblWait.caption = "Please Wait ....."; }
};

// What the three export commands open; set at start-up by the program, which
// knows the export and site windows. An empty function does nothing.
struct OutputWindows {
    std::function<void()> openSqlExport;      // "SaveAs SQL": the SQL export window, modal
    std::function<void()> openRssExport;      // "SaveAs XML": the RSS export window, modal
    std::function<void()> openSiteWindow;     // "Gen. Site": the save-pages window, modal
    std::function<void()> openCapture;        // "Website": the capture window, modal
    std::function<void()> openSpintaxExport;  // "SaveAs Spintax": the spintax export, modal
};

class frmMain : public synonyms::MainWindowLink {
  public:
    // A main window on the application folder, reaching the platform through services.
    frmMain(std::string appFolder, const platform::Services& services);
    ~frmMain() override;
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    // The suggestions window the token pass fills (not owned; set before Next).
    void AttachSuggestions(synonyms::frmSuggestions* form) { suggestions_ = form; }
    // The suggestions window attached, or null.
    synonyms::frmSuggestions* Suggestions() const { return suggestions_; }

    // Loading the window (without showing it): headings, output commands
    // off, banner address, panels, configuration lists, iPage 0.
    void Form_Load();
    // Shows the window.
    void Show() { visible = true; }
    // Hides the window.
    void Hide() { visible = false; }
    // Closing the window ends the program at once.
    void Form_Unload();

    // The Next / Go Back step; the caption tells the two modes apart.
    void cmdNext_Click();
    // Enables or disables the output commands (labels and images) together.
    void SetButton(bool bval) override;
    // Resets the border of the cmdNext and cmdHelp labels to none.
    void ClearAll();
    // The token pass: splits the article and hands every token to the suggestions window.
    void ProcessArticle();

    // "Enter Article": the article panel in front, its heading shown.
    void cmdArticle_Click();
    // "Configuration": the input stage and the configuration panel in front.
    void cmdConfig_Click();
    // "ReGenerate": a new title and contents variant on the verify page.
    void cmdVerifyTryAgain_Click() override;
    // "Save Cont.": saves the verify page as a text file and offers to open it.
    void cmdSave_Click();
    // "SaveAs SQL": opens the SQL export window.
    void lblSaveAsSQLfile_Click();
    // "SaveAs XML": opens the RSS export window.
    void lblSaveAsxml_Click();
    // "Gen. Site": opens the save-pages window.
    void cmdGenerateSite_Click();
    // "SaveAs Spintax": opens the spintax export window.
    void lblSaveAsSpintax_Click();
    // "Help": opens the help file with the desktop's default program.
    void cmdHelp_Click();
    // "Browse File": loads the contents from a text file.
    void cmdBrowseTextFile_Click();
    // "Website": opens the capture window.
    void cmdBrowseURL_Click();
    // The maintenance command: lists in txtArticle the words whose word file is empty.
    void Command1_Click();

    // A click on a command label or its image, by control name; does nothing
    // when the control is disabled or reacts to no click. True when handled.
    bool Click(std::string_view control);
    // The pointer moved over a control or container, by name: swaps button images.
    void MouseMove(std::string_view control);

    // Brings a stacked member to the front (pctMain(0..2), Picture1, Picture2).
    void BringToFront(std::string_view member);
    // True when the verify page lies over the input stage.
    bool VerifyPageInFront() const { return stages.Front() == kVerifyPage; }
    // The panel of the input stage in front: Picture1 or Picture2.
    std::string FrontPanel() const { return panels.Front(); }
    // The button image of a control by name, or null.
    controls::Image* ImageNamed(std::string_view name);
    // The command label by name, or null.
    controls::Label* LabelNamed(std::string_view name);

    // Finishes a cancellation: back to the input page as Go Back does, output
    // commands off, wait window closed, main window shown.
    void FinishCancellation();

    // synonyms::MainWindowLink
    void ShowMainWindow() override { Show(); }
    void HideMainWindow() override { Hide(); }
    void BringVerifyPageToFront() override { BringToFront(kVerifyPage); }
    void ShowWaitWindow() override { wait.visible = true; }
    void CloseWaitWindow() override { wait.visible = false; }
    bool IsProcessingArticle() const override { return processing_; }
    void FinishCancelAfterPass() override { FinishCancellation(); }

    // The application folder.
    const std::string& AppFolder() const { return appFolder_; }
    // The platform services.
    const platform::Services& Services() const { return services_; }

    std::string caption = engine::kAppTitle;  // window caption "Verbamill"
    bool visible = false;                     // shown
    bool loaded = false;                      // Form_Load has run
    std::int16_t iPage = 0;                   // 0 input stage, 1 after Next

    engine::ConfigPage config;  // the configuration panel Picture2
    engine::Engine engine;      // token arrays, word filter, store, generator

    controls::WebBrowser WebBrowser1;  // the banner browser in Picture3
    controls::WebBrowser webData0;     // the page browser webData(0) of the lookup
    controls::PanelStack stages;       // pctMain(1) and pctMain(2), bottom to top
    controls::PanelStack panels;       // Picture1 and Picture2 in the panel host
    controls::PanelStack fraFStack;    // the panel host pctMain(0) inside fraF

    controls::Label lblArticle;         // "Enter an article Here"
    controls::Label lblConfiguration;   // "Configuration"
    controls::Label lblTitle;           // "Title:"
    controls::Label lblContents;        // "Contents:"
    controls::TextBox txtTitle;         // the article's title
    controls::TextBox txtArticle;       // the article's contents
    controls::Label cmdBrowseTextFile;  // "Browse File"
    controls::Label cmdBrowseURL;       // "Website"
    controls::Label cmdNext;            // "        Next" / "        Go Back"

    controls::Label cmdArticle;         // "Enter Article"
    controls::Label cmdConfig;          // "Configuration"
    controls::Label cmdVerifyTryAgain;  // "ReGenerate"
    controls::Label cmdSave;            // "Save Cont."
    controls::Label lblSaveAsSQLfile;   // "SaveAs SQL"
    controls::Label lblSaveAsxml;       // "SaveAs XML"
    controls::Label cmdGenerateSite;    // "Gen. Site"
    controls::Label lblSaveAsSpintax;   // "SaveAs Spintax"
    controls::Label cmdHelp;            // "Help"
    controls::Label Command1;           // the maintenance command "Command1"

    controls::Image imgCmdArticle, imgCmdConfig, imgReGenerate, imgSaveContents, imgSaveAsSql,
        imgSaveAsXML, imgGenerateSite, imgHelp, imgNext, imgBrowseFile, imgFromWebsite, Image19,
        Image20, Image21, imgSaveAsSpintax;  // the button images under the command labels

    controls::Label lblVerifyHeading;     // "Verify the Contents"
    controls::TextBox txtVerifyTitle;     // the variant's title
    controls::TextBox txtVerifyContents;  // the variant's contents, CR LF lines
    // The verify page's uniqueness line: words changed and distinct variants possible.
    controls::Label lblUniqueness;

    controls::ListView lstArticles;  // record table of the RSS export and the page writer
    frmWait wait;                    // the wait window
    OutputWindows outputs;           // what the export commands open

  private:
    // Runs one step of the Next / Go Back handler; a failing step is skipped.
    template <class F>
    void Step(F&& f);
    // The common end of both modes of cmdNext_Click.
    void CommonSteps();

    std::string appFolder_;
    const platform::Services& services_;
    synonyms::frmSuggestions* suggestions_ = nullptr;
    bool processing_ = false;
};

// The banner address of a BANNER_URL value: a value without a scheme that
// names a file under the application folder becomes that file's file://
// address; anything else is used unchanged.
std::string BannerAddress(const std::string& value, const std::string& appFolder);

// The article file (title, blank line, contents) is read as the command-line tool reads it.
using engine::ArticleText;
using engine::ParseArticleFile;

}  // namespace vm::shell
