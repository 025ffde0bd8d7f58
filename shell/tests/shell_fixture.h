#pragma once
// A test application folder, the fake services and a loaded main window
// with its suggestions window, for the shell's model tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_page_fetch_service.h"
#include "platform/fake/fake_services.h"
#include "shell/frm_main.h"
#include "synonyms/frm_suggestions.h"

class ShellFixture : public ::testing::Test {
  protected:
    ShellFixture() {
        static std::atomic<int> n{0};
        dir = std::filesystem::temp_directory_path() /
              ("vm_shell_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::create_directories(dir / "data");
        fakes.services.Provide<vm::platform::PageFetchService>(pages);
    }
    ~ShellFixture() override { std::filesystem::remove_all(dir); }

    // Writes a file under the application folder.
    void WriteFile(const std::string& relative, const std::string& bytes) {
        const auto p = dir / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Gives a word a word file with these alternatives.
    void WordFile(const std::string& word, const std::string& alternatives) {
        WriteFile("data/" + word + ".dat", alternatives);
    }
    // Makes the main window and its suggestions window and loads the main window.
    void MakeMain() {
        main = std::make_unique<vm::shell::frmMain>(dir.string(), fakes.services);
        vm::synonyms::ThesaurusSettings offline;
        offline.searchAddress = "http://127.0.0.1:9/search?q=";  // answered by the fake
        suggestions = std::make_unique<vm::synonyms::frmSuggestions>(main->engine, fakes.services,
                                                                     *main, offline);
        main->AttachSuggestions(suggestions.get());
        main->engine.bCancelled = true;  // as the splash window leaves it
        main->Form_Load();
    }
    // The enabled states of the ten output commands.
    std::vector<bool> OutputStates() const {
        const vm::shell::frmMain& m = *main;
        return {m.cmdVerifyTryAgain.enabled, m.imgReGenerate.enabled,    m.cmdSave.enabled,
                m.imgSaveContents.enabled,   m.lblSaveAsSQLfile.enabled, m.imgSaveAsSql.enabled,
                m.lblSaveAsxml.enabled,      m.imgSaveAsXML.enabled,     m.cmdGenerateSite.enabled,
                m.imgGenerateSite.enabled};
    }
    static std::vector<bool> All(bool b) { return std::vector<bool>(10, b); }

    std::filesystem::path dir;
    vm::platform::fake::FakeServices fakes;
    vm::platform::fake::FakeDesktopServices desktop{fakes.services};
    vm::platform::fake::FakePageFetchService pages;
    std::unique_ptr<vm::shell::frmMain> main;
    std::unique_ptr<vm::synonyms::frmSuggestions> suggestions;
};
