#pragma once
// Connects the exporters to the spinning engine: a VariantGenerator whose two
// operations are the engine's GenerateTitle and GenerateContents. Header only,
// so the export libraries themselves do not depend on the engine.

#include "engine/engine.h"
#include "export/main_window_link.h"

namespace vm::exporter {

// A generator that asks `engine` (which must outlive it) for every new variant.
inline VariantGenerator EngineGenerator(engine::Engine& engine) {
    return VariantGenerator{[&engine] { return engine.GenerateTitle(); },
                            [&engine] { return engine.GenerateContents(); }};
}

}  // namespace vm::exporter
