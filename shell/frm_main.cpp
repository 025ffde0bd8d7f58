/*
 * Main-window model: it holds the state of the controls (captions, visibility, enabled flags,
 * pictures) that a view mirrors, and the handlers for its commands. The constructor sets captions
 * and pictures; Form_Load then shows the first page, opens the banner and loads the configuration.
 * Click maps a control name, whether a label or its image, to its handler. MouseMove switches the
 * hover pictures. cmdNext_Click moves between pages through Step, which skips a failing step so
 * later steps still run. Capture and export windows open through the outputs callbacks set by the
 * program, and every service comes from the registry given at construction.
 */
#include "shell/frm_main.h"

#include <cctype>

#include <array>
#include <filesystem>
#include <utility>

#include "common/appdir.h"
#include "engine/text_file.h"
#include "engine/uniqueness.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/program_service.h"
#include "platform/shell_open_service.h"
#include "shell/settings_file.h"
#include "sources/text_file_input.h"

namespace vm::shell {

namespace {

// Browser command "do not download style sheets" and the option "do not prompt the user".
constexpr int kCmdDontDownloadCss = 47;
constexpr int kExecDontPromptUser = 2;

// Command labels and the images under them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kLabelImages = {{
    {"cmdArticle", "imgCmdArticle"},
    {"cmdConfig", "imgCmdConfig"},
    {"cmdVerifyTryAgain", "imgReGenerate"},
    {"cmdSave", "imgSaveContents"},
    {"lblSaveAsSQLfile", "imgSaveAsSql"},
    {"lblSaveAsxml", "imgSaveAsXML"},
    {"cmdGenerateSite", "imgGenerateSite"},
    {"cmdHelp", "imgHelp"},
    {"cmdNext", "imgNext"},
    {"cmdBrowseTextFile", "imgBrowseFile"},
    {"cmdBrowseURL", "imgFromWebsite"},
    {"cmdIgnoreWordsAdd", "Image19"},
    {"cmdIgnoreWordsRemove", "Image20"},
    {"cmdIgnoreWordsClear", "Image21"},
    {"lblSaveAsSpintax", "imgSaveAsSpintax"},
}};

}  // namespace

frmMain::frmMain(std::string appFolder, const platform::Services& services)
    : config(services),
      engine(appFolder, config, services),
      appFolder_(std::move(appFolder)),
      services_(services) {
    lblArticle.caption = "Enter an article Here";
    lblConfiguration.caption = "Configuration";
    lblTitle.caption = "Title:";
    lblContents.caption = "Contents:";
    txtArticle.multiLine = true;
    cmdBrowseTextFile.caption = "Browse File";
    cmdBrowseTextFile.toolTip = "Load contents from a text file from your PC";
    cmdBrowseURL.caption = "Website";
    cmdNext.caption = kNextCaption;
    cmdArticle.caption = "Enter Article";
    cmdConfig.caption = "Configuration";
    cmdVerifyTryAgain.caption = "ReGenerate";
    cmdSave.caption = "Save Cont.";
    lblSaveAsSQLfile.caption = "SaveAs SQL";
    lblSaveAsxml.caption = "SaveAs XML";
    cmdGenerateSite.caption = "Gen. Site";
    lblSaveAsSpintax.caption = "SaveAs Spintax";
    lblSaveAsSpintax.toolTip = "Save the article with its alternatives as spintax";
    cmdHelp.caption = "Help";
    Command1.caption = "Command1";
    // Every command image starts with the plain blue picture; MouseMove swaps in the hover picture
    // and puts this one back.
    for (const auto& [label, image] : kLabelImages)
        ImageNamed(image)->picture = kButtonBlue;
    lblVerifyHeading.caption = "Verify the Contents";
    txtVerifyTitle.toolTip = "Customized Title. Right click and select copy to copy this title";
    txtVerifyContents.multiLine = true;
    txtVerifyContents.toolTip =
        "Customized Content. Right click and select Copy to copy this content";
    lstArticles.columns = {{"keyword", 1440}, {"title", 1440}, {"description", 1440}};
    WebBrowser1.visible = true;
    webData0.visible = false;
}

frmMain::~frmMain() = default;

// The output commands start disabled. The banner address is read from the settings file (section
// URL, key BANNER_URL) and resolved by BannerAddress. iPage 0 with the panel host in front is the
// first page, and loaded is set only after every step has run.
void frmMain::Form_Load() {
    // 1. headings and output commands
    lblArticle.visible = true;
    lblConfiguration.visible = false;
    SetButton(false);
    // 2. the banner
    WebBrowser1.Navigate(BannerAddress(
        ReadINISetting("URL", "BANNER_URL", SettingsFilePath(appFolder_)), appFolder_));
    // 3. input stage and article panel
    BringToFront(kInputStage);
    BringToFront(kArticlePanel);
    // 4. the configuration lists
    config.Load();
    // 5. the panel host
    iPage = 0;
    BringToFront(kPanelHost);
    loaded = true;
}

// The view is hidden before the program ends; with the wx services, EndProgram is declared not to
// return.
void frmMain::Form_Unload() {
    visible = false;
    services_.Get<platform::ProgramService>().EndProgram(0);
}

// The ProgramEnded clause must come before catch(...): ending the program leaves the whole
// handler, while any other exception only skips this one step.
template <class F>
void frmMain::Step(F&& f) {
    try {
        f();
    } catch (const platform::ProgramEnded&) {
        throw;  // ending the program is not a failing step
    } catch (...) {
        // A failing step is skipped; the handler goes on with its next step.
    }
}

// The Next caption marks forward mode. For example, from iPage 0 Next checks the article, moves to
// page 1, changes the caption to Go Back and runs the token pass; Go Back returns to page 0.
// CommonSteps then rearranges the stages in both cases.
void frmMain::cmdNext_Click() {
    if (cmdNext.caption == kNextCaption) {
        // 1. the article check; nothing changes when it fails
        if (!engine.VerifyArticle(txtTitle, txtArticle)) return;
        // 2. the page browser of the lookup: silent, no style sheets
        Step([&] {
            webData0.silent = true;
            webData0.ExecWB(kCmdDontDownloadCss, kExecDontPromptUser);
        });
        // 3. next page
        Step([&] {
            ++iPage;
            cmdNext.caption = kGoBackCaption;
        });
        // 4. the token pass
        if (iPage == 1) {
            Step([&] { Hide(); });
            Step([&] {
                // Appends a space only when none ends the text, so repeated passes never add a
                // second one; empty text becomes a single space.
                if (txtArticle.text.empty() || txtArticle.text.back() != ' ')
                    txtArticle.text += ' ';
            });
            Step([&] {
                if (txtTitle.text.empty() || txtTitle.text.back() != ' ') txtTitle.text += ' ';
            });
            // Cleared before the pass, so an earlier cancellation does not stop the new one at
            // once.
            Step([&] { engine.bCancelled = false; });
            Step([&] { ProcessArticle(); });
        }
    } else {
        Step([&] {
            --iPage;
            cmdNext.caption = kNextCaption;
        });
    }
    CommonSteps();
}

// The input stage is always brought forward first. Then iPage 0 shows the panel host, 1 the input
// stage and 2 the verify page; any other value leaves the input stage in front.
void frmMain::CommonSteps() {
    Step([&] { SetButton(false); });
    Step([&] { BringToFront(kInputStage); });
    Step([&] {
        if (iPage == 0)
            BringToFront(kPanelHost);
        else if (iPage == 1)
            BringToFront(kInputStage);
        else if (iPage == 2)
            BringToFront(kVerifyPage);
    });
    Step([&] { ClearAll(); });
}

// Each output command is enabled or disabled together with its image, so Click's check on both
// agrees.
void frmMain::SetButton(bool bval) {
    for (controls::Control* c : std::initializer_list<controls::Control*>{
             &cmdVerifyTryAgain, &imgReGenerate, &cmdSave, &imgSaveContents, &lblSaveAsSQLfile,
             &imgSaveAsSql, &lblSaveAsxml, &imgSaveAsXML, &cmdGenerateSite, &imgGenerateSite,
             &lblSaveAsSpintax, &imgSaveAsSpintax})
        c->enabled = bval;
}

void frmMain::ClearAll() {
    cmdNext.borderStyle = 0;
    cmdHelp.borderStyle = 0;
}

// Called with the Go Back caption, cmdNext_Click lowers iPage and runs CommonSteps. The window
// hidden at the start of the token pass is then shown again.
void frmMain::FinishCancellation() {
    // Back to the input page as Go Back does (only when not there already:
    // in Next mode the same handler would start a new token pass).
    if (cmdNext.caption != kNextCaption) cmdNext_Click();
    SetButton(false);
    CloseWaitWindow();
    Show();
}

void frmMain::cmdArticle_Click() {
    BringToFront(kPanelHost);
    BringToFront(kArticlePanel);
    lblArticle.visible = true;
    lblConfiguration.visible = false;
}

void frmMain::cmdConfig_Click() {
    BringToFront(kInputStage);
    BringToFront(kConfigPanel);
    lblArticle.visible = false;
    lblConfiguration.visible = true;
}

// The report is built from the freshly generated title and contents.
void frmMain::cmdVerifyTryAgain_Click() {
    txtVerifyTitle.text = engine.GenerateTitle();
    txtVerifyContents.text = engine.GenerateContents();
    lblUniqueness.caption =
        engine::VerifyReport(engine, txtVerifyTitle.text, txtVerifyContents.text);
}

// Cancelling the dialog leaves without writing. The file holds the title, a blank line made of two
// CRLFs, and then the contents.
void frmMain::cmdSave_Click() {
    platform::FileDialogRequest request;
    request.title = "Save this content";
    request.filter = sources::kTextFileFilter;
    request.defaultExt = "txt";
    const auto path = services_.Get<platform::FileDialogService>().ShowSave(request);
    if (!path) return;
    const std::string text = txtVerifyTitle.text + "\r\n\r\n" + txtVerifyContents.text;
    auto& messages = services_.Get<platform::MessageService>();
    try {
        engine::WriteTextFile(*path, text);
    } catch (const engine::FileError& e) {
        // The old file, if any, is untouched: the write goes through a temporary file.
        messages.Show(platform::Message{engine::kAppTitle,
                                        "The file " + *path + " could not be saved: " + e.what(),
                                        platform::Buttons::Ok, platform::Icon::Exclamation, 1});
        return;
    }
    // The offer to open the file is shown only after a successful write; Yes hands the path to the
    // shell open service.
    const auto answer = messages.Show(platform::Message{
        engine::kAppTitle, "File Saved as " + *path + "\r\nDo you want to open it?",
        platform::Buttons::YesNo, platform::Icon::Information, 1});
    if (answer == platform::Answer::Yes) services_.Get<platform::ShellOpenService>().Open(*path);
}

// The outputs callbacks are set by the program only when the export views are built; otherwise
// these commands do nothing.
void frmMain::lblSaveAsSQLfile_Click() {
    if (outputs.openSqlExport) outputs.openSqlExport();
}

void frmMain::lblSaveAsxml_Click() {
    if (outputs.openRssExport) outputs.openRssExport();
}

void frmMain::cmdGenerateSite_Click() {
    if (outputs.openSiteWindow) outputs.openSiteWindow();
}

void frmMain::lblSaveAsSpintax_Click() {
    if (outputs.openSpintaxExport) outputs.openSpintaxExport();
}

void frmMain::cmdHelp_Click() {
    // The help page is looked for inside the application folder.
    const std::string help = appdir::Join(appFolder_, "Help/Verbamill_Help.htm");
    // A desktop with no program for web pages, or a missing help file, is
    // said rather than leaving the command without an answer.
    if (!services_.Get<platform::ShellOpenService>().Open(help))
        services_.Get<platform::MessageService>().Show(
            platform::Message{engine::kAppTitle, "The help page " + help + " could not be opened.",
                              platform::Buttons::Ok, platform::Icon::Exclamation, 1});
}

void frmMain::cmdBrowseTextFile_Click() {
    sources::BrowseTextFile(services_, txtArticle);
}

void frmMain::cmdBrowseURL_Click() {
    if (outputs.openCapture) outputs.openCapture();
}

// Rebuilds the article from the store's entries whose size is 0, each word preceded by a space.
// ProcessPendingEvents after every entry runs the refresh hooks and wx events, so a long list
// keeps the window responsive.
void frmMain::Command1_Click() {
    txtArticle.text.clear();
    auto& program = services_.Get<platform::ProgramService>();
    for (const auto& entry : engine.Store().List()) {
        if (entry.size == 0) txtArticle.text += " " + entry.word;
        program.ProcessPendingEvents();
    }
}

// Returns true only when a handler ran. For example, "imgHelp" maps to "cmdHelp", and
// cmdHelp_Click runs only when both the label and the image are enabled. "imgSaveAsSql" never
// acts; "imgSaveAsXML" only switches to its hover picture.
bool frmMain::Click(std::string_view control) {
    // An image does what its label does, except the two export images.
    if (control == "imgSaveAsSql") return false;
    if (control == "imgSaveAsXML") {
        imgSaveAsXML.picture = kButtonBlueHover;
        return false;
    }
    std::string_view label = control;
    for (const auto& [l, image] : kLabelImages)
        if (image == control) label = l;
    controls::Control* target = LabelNamed(label);
    // The ignore-word commands are not in LabelNamed's table, so their targets are the
    // configuration's own controls.
    if (label == "cmdIgnoreWordsAdd") target = &config.cmdIgnoreWordsAdd;
    if (label == "cmdIgnoreWordsRemove") target = &config.cmdIgnoreWordsRemove;
    if (label == "cmdIgnoreWordsClear") target = &config.cmdIgnoreWordsClear;
    if (!target || !target->enabled) return false;
    if (label != control) {
        const controls::Image* image = ImageNamed(control);
        if (image && !image->enabled) return false;
    }
    if (label == "cmdArticle")
        cmdArticle_Click();
    else if (label == "cmdConfig")
        cmdConfig_Click();
    else if (label == "cmdVerifyTryAgain")
        cmdVerifyTryAgain_Click();
    else if (label == "cmdSave")
        cmdSave_Click();
    else if (label == "lblSaveAsSQLfile")
        lblSaveAsSQLfile_Click();
    else if (label == "lblSaveAsxml")
        lblSaveAsxml_Click();
    else if (label == "cmdGenerateSite")
        cmdGenerateSite_Click();
    else if (label == "lblSaveAsSpintax")
        lblSaveAsSpintax_Click();
    else if (label == "cmdHelp")
        cmdHelp_Click();
    else if (label == "cmdNext")
        cmdNext_Click();
    else if (label == "cmdBrowseTextFile")
        cmdBrowseTextFile_Click();
    else if (label == "cmdBrowseURL")
        cmdBrowseURL_Click();
    else if (label == "cmdIgnoreWordsAdd")
        config.cmdIgnoreWordsAdd_Click();
    else if (label == "cmdIgnoreWordsRemove")
        config.cmdIgnoreWordsRemove_Click();
    else if (label == "cmdIgnoreWordsClear")
        config.cmdIgnoreWordsClear_Click();
    else if (label == "Command1")
        Command1_Click();
    else
        return false;
    return true;
}

// Moving onto a container resets the pictures of the images inside it; moving onto a label or an
// image in kLabelImages switches that image to its hover picture. For example, "imgNext" lights
// imgNext, and entering the panel host turns it blue again.
void frmMain::MouseMove(std::string_view control) {
    auto reset = [&](std::initializer_list<controls::Image*> images) {
        for (auto* i : images)
            i->picture = kButtonBlue;
    };
    if (control == "fraButtons") {
        reset({&imgReGenerate, &imgSaveAsSql, &imgSaveAsXML, &imgSaveContents, &imgGenerateSite,
               &imgHelp, &imgCmdConfig, &imgCmdArticle, &imgSaveAsSpintax});
        return;
    }
    if (control == kPanelHost || control == kInputStage || control == kVerifyPage) {
        reset({&imgNext});
        return;
    }
    if (control == kArticlePanel) {
        reset({&imgBrowseFile, &imgFromWebsite});
        return;
    }
    if (control == kConfigPanel) {
        reset({&Image19, &Image20, &Image21});
        return;
    }
    if (control == "frmMain") {
        ClearAll();
        return;
    }
    // Over the Help and Next labels only the label's border changes.
    if (control == "cmdHelp") {
        cmdHelp.borderStyle = 0;
        return;
    }
    if (control == "cmdNext") {
        cmdNext.borderStyle = 0;
        return;
    }
    for (const auto& [label, image] : kLabelImages)
        if (control == label || control == image) ImageNamed(image)->picture = kButtonBlueHover;
}

// Each name belongs to one of three stacks; names outside the five known ones do nothing.
void frmMain::BringToFront(std::string_view member) {
    const std::string m(member);
    if (m == kInputStage || m == kVerifyPage)
        stages.BringToFront(m);
    else if (m == kArticlePanel || m == kConfigPanel)
        panels.BringToFront(m);
    else if (m == kPanelHost)
        fraFStack.BringToFront(m);
}

// Linear search over the command images; an unknown name gives nullptr.
controls::Image* frmMain::ImageNamed(std::string_view name) {
    const std::pair<std::string_view, controls::Image*> table[] = {
        {"imgCmdArticle", &imgCmdArticle},
        {"imgCmdConfig", &imgCmdConfig},
        {"imgReGenerate", &imgReGenerate},
        {"imgSaveContents", &imgSaveContents},
        {"imgSaveAsSql", &imgSaveAsSql},
        {"imgSaveAsXML", &imgSaveAsXML},
        {"imgGenerateSite", &imgGenerateSite},
        {"imgHelp", &imgHelp},
        {"imgNext", &imgNext},
        {"imgBrowseFile", &imgBrowseFile},
        {"imgFromWebsite", &imgFromWebsite},
        {"Image19", &Image19},
        {"Image20", &Image20},
        {"Image21", &Image21},
        {"imgSaveAsSpintax", &imgSaveAsSpintax}};
    for (const auto& [n, p] : table)
        if (n == name) return p;
    return nullptr;
}

controls::Label* frmMain::LabelNamed(std::string_view name) {
    const std::pair<std::string_view, controls::Label*> table[] = {
        {"cmdArticle", &cmdArticle},
        {"cmdConfig", &cmdConfig},
        {"cmdVerifyTryAgain", &cmdVerifyTryAgain},
        {"cmdSave", &cmdSave},
        {"lblSaveAsSQLfile", &lblSaveAsSQLfile},
        {"lblSaveAsxml", &lblSaveAsxml},
        {"cmdGenerateSite", &cmdGenerateSite},
        {"cmdHelp", &cmdHelp},
        {"cmdNext", &cmdNext},
        {"cmdBrowseTextFile", &cmdBrowseTextFile},
        {"cmdBrowseURL", &cmdBrowseURL},
        {"lblSaveAsSpintax", &lblSaveAsSpintax},
        {"Command1", &Command1}};
    for (const auto& [n, p] : table)
        if (n == name) return p;
    return nullptr;
}

namespace {
// A file address for an absolute path: every byte but letters, digits, "/" and "-._~" is
// percent-encoded, so folder names with blanks, "#" or "%" still name the file.
std::string FileUrl(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    return url;
}
}  // namespace

std::string BannerAddress(const std::string& value, const std::string& appFolder) {
    if (value.empty() || value.find("://") != std::string::npos) return value;
    if (value.rfind("about:", 0) == 0 || value.rfind("data:", 0) == 0) return value;
    std::error_code ec;
    const std::string path = appdir::Join(appFolder, value);
    if (std::filesystem::is_regular_file(path, ec)) return FileUrl(path);
    return value;
}

}  // namespace vm::shell
