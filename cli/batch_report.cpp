/*
 * Wraps an engine::VariantBatch for one export run. The batch regenerates title and contents
 * through the context's engine. Begin seeds it with the current variant's texts, record and
 * combination count. Generator hands it to the exporter, and Report reads the closing figures from
 * Finish.
 */
#include "cli/batch_report.h"

#include "export/batch_variants.h"

namespace vm::cli {

BatchRun::BatchRun(CliContext& ctx)
    : ctx_(ctx),
      batch_([&ctx] { return ctx.Engine().GenerateTitle(); },
             [&ctx] { return ctx.Engine().GenerateContents(); }) {}

void BatchRun::Begin(bool skipRepeats) {
    engine::Engine& eng = ctx_.Engine();
    batch_.Begin(
        skipRepeats, ctx_.txtTitle.text, ctx_.txtArticle.text,
        engine::RecordText(engine::ArticleTitleText(eng), engine::ArticleContentsText(eng)),
        engine::ArticleCombinations(eng));
}

exporter::VariantGenerator BatchRun::Generator() {
    return exporter::BatchGenerator(batch_);
}

std::string BatchRun::Report() const {
    return batch_.Finish().Text();
}

void AddSkipRepeats(CLI::App* cmd, bool& into) {
    cmd->add_flag("--skip-repeats", into, kSkipRepeatsHelp);
}

}  // namespace vm::cli
