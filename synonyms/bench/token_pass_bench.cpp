// The token pass through frmSuggestions::AddItems on a long article whose
// words all have word files, with the fake services. The earlier-row search
// goes through a row index, so the time per token should stay flat as the
// article grows. The reference is a plain copy of the tokens into rows.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/fake/fake_services.h"
#include "synonyms/frm_suggestions.h"

namespace {

using namespace vm;

class NoMainWindow : public synonyms::MainWindowLink {
  public:
    void ShowMainWindow() override {}
    void HideMainWindow() override {}
    void SetButton(bool) override {}
    void BringVerifyPageToFront() override {}
    void cmdVerifyTryAgain_Click() override {}
    void ShowWaitWindow() override {}
    void CloseWaitWindow() override {}
    bool IsProcessingArticle() const override { return true; }
    void FinishCancelAfterPass() override {}
};

// A folder with 500 word files and an article of `tokens` tokens made of those words.
struct Article {
    std::string dir;
    std::vector<std::string> tokens;
};

const Article& MakeArticle() {
    static Article a = [] {
        Article art;
        art.dir = std::filesystem::temp_directory_path().string() + "/vm_token_pass_bench_" +
                  std::to_string(::getpid());
        std::filesystem::create_directories(art.dir + "/data");
        for (int w = 0; w < 500; ++w) {
            std::string word = "word";
            for (int k = w; k > 0; k /= 26)
                word += static_cast<char>('a' + k % 26);
            if (w == 0) word += "z";
            std::ofstream(art.dir + "/data/" + word + ".dat") << "alpha, beta";
            art.tokens.push_back(word);
        }
        return art;
    }();
    return a;
}

void BM_TokenPass(benchmark::State& state) {
    const Article& art = MakeArticle();
    const int n = static_cast<int>(state.range(0));
    platform::fake::FakeServices fakes;
    engine::ConfigPage config(fakes.services);
    config.Load();
    engine::Engine eng(art.dir, config, fakes.services);
    eng.bCancelled = false;
    NoMainWindow main;
    synonyms::ThesaurusSettings settings;
    settings.offline = true;
    synonyms::frmSuggestions form(eng, fakes.services, main, settings);
    form.chkDontPrompt.value = true;
    for (auto _ : state) {
        form.ClearLists();
        for (int i = 0; i < n; ++i) {
            // Word and blank alternate, as in an article.
            form.AddItems(i % 2 ? std::string(" ")
                                : art.tokens[static_cast<std::size_t>(i / 2) % art.tokens.size()],
                          1);
        }
        benchmark::DoNotOptimize(form.lstSuggestions[1].Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_TokenPass)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Reference: the rows alone, without word files or the earlier-row search.
void BM_CopyRowsReference(benchmark::State& state) {
    const Article& art = MakeArticle();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        controls::ListView list;
        for (int i = 0; i < n; ++i) {
            auto& row =
                list.Add(i % 2 ? std::string(" ")
                               : art.tokens[static_cast<std::size_t>(i / 2) % art.tokens.size()]);
            row.subItems = {"", ""};
        }
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CopyRowsReference)->Arg(1000)->Arg(8000)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
