#pragma once
// Connects an export to a VariantBatch, which records the uniqueness figures
// of the records and can regenerate repeats. Header only, like
// engine_variants.h, so the export libraries do not depend on the engine.

#include "engine/uniqueness.h"
#include "export/main_window_link.h"

namespace vm::exporter {

// A generator whose variants come through `batch` (which must outlive it).
inline VariantGenerator BatchGenerator(engine::VariantBatch& batch) {
    return VariantGenerator{[&batch] { return batch.NextTitle(); },
                            [&batch] { return batch.NextContents(); }};
}

}  // namespace vm::exporter
