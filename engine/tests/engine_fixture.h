/*
 * Gives each engine test its own empty folder under the system temp directory, plus a loaded
 * configuration page and an engine built over that folder. The folder name carries the process id
 * and the test name, so concurrent runs and separate tests do not share files. Helpers write word
 * files into the folder's data subfolder and split an article with the trailing blanks the
 * engine's callers add.
 */
#pragma once
// A fresh application folder, configuration page and engine per test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/fake/fake_services.h"

class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vm-engine-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes anything an earlier run with the same name left behind, so each test starts with
        // no word files.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        config = std::make_unique<vm::engine::ConfigPage>(fakes.services);
        // Load runs before the engine is built, so the page already holds its default selections
        // when the engine is given it.
        config->Load();
        engine = std::make_unique<vm::engine::Engine>(dir.string(), *config, fakes.services);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes a word file directly, as another program would.
    void WordFile(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(dir / "data");
        // Binary mode writes the content byte for byte, so line breaks in it reach the engine
        // unchanged.
        std::ofstream(dir / "data" / (name + ".dat"), std::ios::binary) << content;
    }
    // Splits title and contents with the trailing blanks Next appends.
    void Split(std::string title, std::string contents) {
        // A blank is added only when one is missing: "fox" becomes "fox ", "fox " stays as it is,
        // and empty text stays empty.
        if (!title.empty() && title.back() != ' ') title += ' ';
        if (!contents.empty() && contents.back() != ' ') contents += ' ';
        engine->SplitArticle(title, contents);
    }

    std::filesystem::path dir;
    vm::platform::fake::FakeServices fakes;
    std::unique_ptr<vm::engine::ConfigPage> config;
    std::unique_ptr<vm::engine::Engine> engine;
};
