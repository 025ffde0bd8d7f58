#pragma once
// What an export window asks of the program around one export: start
// watching the batch (optionally regenerating repeated variants) before the
// first record is taken, and the closing uniqueness line after the last.
// Both are empty in a window nobody wired, which then exports as before.

#include <functional>
#include <string>

#include "controls/controls.h"

namespace vm::exporter {

// The caption of the option every export window offers.
inline constexpr const char* kSkipRepeatsCaption = "Skip repeated variants";

struct BatchHooks {
    std::function<void(bool skipRepeats)> begin;  // before the first record
    std::function<std::string()> report;          // after the last record: "Uniqueness: ..."

    // Calls begin when set.
    void Begin(bool skipRepeats) const {
        if (begin) begin(skipRepeats);
    }
    // The report line, "" when nobody wired it.
    std::string Report() const { return report ? report() : std::string(); }
};

// The option's check box, off.
inline controls::CheckBox SkipRepeatsBox() {
    controls::CheckBox box;
    box.caption = kSkipRepeatsCaption;
    box.toolTip =
        "Make a new variant in place of one identical to a variant already exported (a bounded "
        "number of tries)";
    return box;
}

}  // namespace vm::exporter
