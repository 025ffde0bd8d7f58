#pragma once
// The uniqueness figures of one export run of verbamill-cli: a VariantBatch
// over the context's engine, started on the current variant, and the option
// that regenerates repeated variants.

#include <string>

#include "cli/cli_context.h"
#include "engine/uniqueness.h"
#include "export/main_window_link.h"

namespace vm::cli {

// Help text of --skip-repeats.
inline constexpr const char* kSkipRepeatsHelp =
    "regenerate a variant identical to one already produced (bounded tries; the closing "
    "uniqueness line says when the article cannot give that many distinct variants)";

class BatchRun {
  public:
    // A batch over ctx's engine (the article must be prepared first).
    explicit BatchRun(CliContext& ctx);
    // Starts the batch on the current variant (ctx.txtTitle and ctx.txtArticle).
    void Begin(bool skipRepeats);
    // The generator an export uses for its further records.
    exporter::VariantGenerator Generator();
    // The closing "Uniqueness: ..." line.
    std::string Report() const;

  private:
    CliContext& ctx_;
    engine::VariantBatch batch_;
};

// Adds --skip-repeats to cmd.
void AddSkipRepeats(CLI::App* cmd, bool& into);

}  // namespace vm::cli
