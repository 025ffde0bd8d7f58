#pragma once
// What the suggestions window and the thesaurus lookup need of the main
// window, without depending on the shell. frmMain implements it.

namespace vm::synonyms {

class MainWindowLink {
  public:
    virtual ~MainWindowLink() = default;
    // Shows the main window.
    virtual void ShowMainWindow() = 0;
    // Hides the main window.
    virtual void HideMainWindow() = 0;
    // Enables or disables the ten output commands together.
    virtual void SetButton(bool bval) = 0;
    // Brings the verify page pctMain(2) to the front.
    virtual void BringVerifyPageToFront() = 0;
    // The regenerate command: a new variant on the verify page.
    virtual void cmdVerifyTryAgain_Click() = 0;
    // Shows the wait window frmWait (not modal).
    virtual void ShowWaitWindow() = 0;
    // Closes the wait window frmWait.
    virtual void CloseWaitWindow() = 0;
    // True while the token pass (ProcessArticle) is running.
    virtual bool IsProcessingArticle() const = 0;
    // Finishes a Cancel pressed after the token pass has ended, the way the
    // pass's own stop path does: back to the input page, output commands
    // off, wait window closed, main window shown.
    virtual void FinishCancelAfterPass() = 0;
};

}  // namespace vm::synonyms
