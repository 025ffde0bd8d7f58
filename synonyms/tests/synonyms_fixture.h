#pragma once
// A suggestions window on a fresh application folder, with the fake
// platform services, a scripted page browser and a scripted main window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/fileio.h"
#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/fake/fake_page_fetch_service.h"
#include "platform/fake/fake_services.h"
#include "synonyms/frm_confirm_options.h"
#include "synonyms/frm_suggestions.h"

namespace vm::synonyms::testing {

// Records what the suggestions window asks of the main window, in order.
class FakeMainWindow : public MainWindowLink {
  public:
    void ShowMainWindow() override { calls.push_back("ShowMainWindow"); }
    void HideMainWindow() override { calls.push_back("HideMainWindow"); }
    void SetButton(bool bval) override {
        calls.push_back(bval ? "SetButton(true)" : "SetButton(false)");
    }
    void BringVerifyPageToFront() override { calls.push_back("BringVerifyPageToFront"); }
    void cmdVerifyTryAgain_Click() override { calls.push_back("cmdVerifyTryAgain_Click"); }
    void ShowWaitWindow() override { calls.push_back("ShowWaitWindow"); }
    void CloseWaitWindow() override { calls.push_back("CloseWaitWindow"); }
    bool IsProcessingArticle() const override { return processing; }
    void FinishCancelAfterPass() override { calls.push_back("FinishCancelAfterPass"); }

    std::vector<std::string> calls;  // every call, in order
    bool processing = false;         // what IsProcessingArticle answers
};

// Shows confirm windows by running a scripted "user" on them.
class ScriptedPresenter : public ConfirmWindowPresenter {
  public:
    void ShowModal(frmConfirmOptions& form) override {
        form.visible = true;
        shown.push_back({form.caption,
                         form.lblSuggestLabel.caption,
                         form.lblSuggestSentence.caption,
                         form.lblList.caption,
                         form.lblItem.caption,
                         {}});
        for (const auto& row : form.lstSuggestionsFromWeb.items) {
            shown.back().rows.push_back({row.text, row.SubItem(1)});
            EXPECT_FALSE(row.checked);
        }
        if (user)
            user(form);
        else
            form.cmdIgnore_Click();
        EXPECT_TRUE(form.closed) << "the scripted user must close the window";
    }
    struct Shown {
        std::string caption, question, sentence, list, item;
        std::vector<ThesaurusEntry> rows;
    };
    std::vector<Shown> shown;                      // every window shown, as filled
    std::function<void(frmConfirmOptions&)> user;  // what the user does (default: Ignore Word)
};

inline constexpr const char* kSearch = "http://thesaurus.test/search?q=";

// The page layout of the thesaurus for one entry.
inline std::string EntryPage(const std::string& headword, const std::string& synonyms) {
    return "Main Entry:  " + headword +
           "\r\nPart of Speech:  adjective\r\nDefinition:  x\r\nSynonyms:  " + synonyms + "\r\n";
}

class SynonymsFixture : public ::testing::Test {
  protected:
    SynonymsFixture()
        : dir_(MakeDir()), config_(fakes_.services), engine_(dir_, config_, fakes_.services) {
        fakes_.services.Provide<platform::PageFetchService>(fetch_);
        config_.Load();
        engine_.bCancelled = false;
        ThesaurusSettings settings;
        settings.searchAddress = kSearch;
        settings.timeoutMs = 1234;
        form_ = std::make_unique<frmSuggestions>(engine_, fakes_.services, main_, settings);
        form_->SetConfirmPresenter(&presenter_);
    }
    ~SynonymsFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static std::string MakeDir() {
        static int n = 0;
        const std::string d = ::testing::TempDir() + "/synonyms_" + std::to_string(::getpid()) +
                              "_" + std::to_string(++n);
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }
    std::string DataFile(const std::string& word) const { return dir_ + "/data/" + word + ".dat"; }
    void WriteWordFile(const std::string& word, const std::string& text) {
        std::filesystem::create_directories(dir_ + "/data");
        std::ofstream(DataFile(word), std::ios::binary) << text;
    }
    std::optional<std::string> ReadWordFile(const std::string& word) const {
        return fileio::ReadFile(DataFile(word));
    }
    // Splits the article into the engine and hands every token to AddItems, as the token pass does.
    void Pass(const std::string& title, const std::string& contents) {
        engine_.SplitArticle(title, contents);
        form_->ClearLists();
        for (const auto& t : engine_.sTitleWords)
            form_->AddItems(t, 0);
        for (const auto& t : engine_.sContentWords)
            form_->AddItems(t, 1);
    }
    controls::ListItem& Row(int list, int row) { return form_->lstSuggestions[list].Item(row); }
    // The 1-based row of the first token equal to word in list.
    int RowOf(int list, const std::string& word) {
        for (int r = 1; r <= form_->lstSuggestions[list].Count(); ++r)
            if (Row(list, r).text == word) return r;
        ADD_FAILURE() << word << " has no row";
        return 1;
    }

    platform::fake::FakeServices fakes_;
    platform::fake::FakePageFetchService fetch_;
    std::string dir_;
    engine::ConfigPage config_;
    engine::Engine engine_;
    FakeMainWindow main_;
    ScriptedPresenter presenter_;
    std::unique_ptr<frmSuggestions> form_;
};

}  // namespace vm::synonyms::testing
