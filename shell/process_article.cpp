// The token pass of the Next step: frmMain::ProcessArticle.

#include <stdexcept>

#include "shell/frm_main.h"
#include "synonyms/frm_suggestions.h"

namespace vm::shell {

namespace {

// Marks the pass as running for as long as it is in scope.
class RunningFlag {
  public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

  private:
    bool& flag_;
};

}  // namespace

void frmMain::ProcessArticle() {
    if (!suggestions_) throw std::logic_error("no suggestions window attached");
    synonyms::frmSuggestions& s = *suggestions_;
    RunningFlag running(processing_);

    // Stopping on request: the window closes (its closing step runs), then
    // the main window goes back to its input page.
    auto stop = [&] {
        s.pctStatus.visible = false;
        s.Refresh();
        s.Close();
        processing_ = false;
        FinishCancellation();
    };

    // 1. the window, empty lists, the status panel
    s.Show();
    s.ClearLists();
    s.pctStatus.visible = true;
    s.Refresh();

    // 2. the tokens
    engine.SplitArticle(txtTitle.text, txtArticle.text);

    // 3. the title; a stop request is not looked at here (AddItems adds
    // nothing meanwhile), so it takes effect at the first contents token
    const int n = static_cast<int>(engine.sTitleWords.size()) - 1;
    if (n > 0) s.pBar.max = n;
    for (int i = 0; i <= n; ++i) {
        // AddItems may run Cancel through the events it processes, and the
        // token array is only read here, so copy the token first.
        const std::string token = engine.sTitleWords[static_cast<std::size_t>(i)];
        s.Show();
        s.pBar.value = i;
        s.lblWord.caption = token;
        s.Refresh();
        s.AddItems(token, 0);
    }

    // 4. the contents, checking for a stop before every token
    const int m = static_cast<int>(engine.sContentWords.size()) - 1;
    if (m > 0) s.pBar.max = m;
    for (int i = 0; i <= m; ++i) {
        if (engine.bCancelled) {
            stop();
            return;
        }
        const std::string token = engine.sContentWords[static_cast<std::size_t>(i)];
        s.SSTab1.tab = 1;
        s.Show();
        s.pBar.value = i;
        s.lblWord.caption = token;
        s.Refresh();
        s.AddItems(token, 1);
    }

    // A Cancel pressed while the last token was being added has no next
    // token to be noticed at; finish it here rather than leave the wait
    // window up and the main window hidden.
    if (engine.bCancelled) {
        stop();
        return;
    }

    // 5. done: the window stays open for the user's review, under its own
    // caption rather than "Getting alternatives for " and the last (blank) token
    s.pctStatus.visible = false;
    s.caption = synonyms::kSuggestionsCaption;
    s.Refresh();
}

}  // namespace vm::shell
