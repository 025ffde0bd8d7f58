// frmSuggestions: the spintax import command.
#include <algorithm>
#include <cstdlib>

#include "common/text.h"
#include "engine/config_page.h"
#include "engine/spintax_article.h"
#include "engine/text_file.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "synonyms/frm_suggestions.h"

namespace vm::synonyms {

namespace {
// Changes listed in the confirmation before the rest is only counted.
constexpr std::size_t kListedChanges = 25;
// Places read as text listed before the rest is only counted.
constexpr std::size_t kListedNotes = 5;

// What the lenient reading took as text, as lines for a message ("" when nothing).
std::string NotesText(const std::vector<engine::SpintaxNote>& notes) {
    // Callers put this text in front of their own message, so with no notes that message starts at
    // once.
    if (notes.empty()) return "";
    std::string out = "Read as text (not as spintax):\r\n";
    // With 7 notes, notes 0 to 4 are listed and the line "... and 2 more" follows.
    for (std::size_t i = 0; i < notes.size() && i < kListedNotes; ++i)
        out += notes[i].Text() + "\r\n";
    if (notes.size() > kListedNotes)
        out += "... and " + std::to_string(notes.size() - kListedNotes) + " more\r\n";
    // The extra CR LF leaves a blank line between the notes and the message text that follows.
    return out + "\r\n";
}
}  // namespace

// The steps run in a fixed order: pick a file, plan the import, show the plan, apply it only on
// Yes, merge the added words into the shown rows, and report. Nothing is written to the engine
// before the user answers Yes.
void frmSuggestions::cmdImportSpintax_Click() {
    auto& messages = services_.Get<platform::MessageService>();
    auto notice = [&](const std::string& text, platform::Icon icon) {
        messages.Show({engine::kAppTitle, text, platform::Buttons::Ok, icon, 1});
    };
    platform::FileDialogRequest req;
    req.title = "Import spintax";
    req.filter = "*.txt Spintax Files|*.txt|*.* All Files|*.*";
    const auto path = services_.Get<platform::FileDialogService>().ShowOpen(req);
    // A cancelled dialog gives no path, and nothing further happens.
    if (!path) return;

    std::optional<engine::ImportPlan> plan;
    engine::SpintaxError error;
    // Read as other tools read spintax: what closes nothing or is never closed is text.
    std::vector<engine::SpintaxNote> notes;
    // Only FileError is caught here. An unreadable file ends the command before any planning
    // result is used.
    try {
        plan = engine::PlanSpintaxImport(engine_, engine::ReadTextFile(*path), &error,
                                         engine::SpintaxReading::Lenient, &notes);
    } catch (const engine::FileError& e) {
        notice(std::string("The spintax file could not be read: ") + e.what(),
               platform::Icon::Exclamation);
        return;
    }
    // No plan means the spintax itself could not be read, and error.Text() gives the reason.
    if (!plan) {
        notice("The spintax could not be read: " + error.Text() + ". Nothing was imported.",
               platform::Icon::Exclamation);
        return;
    }
    // The notes are still shown here, so the user sees which parts were taken as text even when
    // nothing would change.
    if (plan->changes.empty()) {
        notice(NotesText(notes) + "Nothing to import: " + plan->Summary() + ".",
               platform::Icon::Information);
        return;
    }
    std::string list;
    for (std::size_t i = 0; i < plan->changes.size() && i < kListedChanges; ++i) {
        const auto& c = plan->changes[i];
        // Each listed change is one line of the form "word: + alt1, alt2".
        list += c.word + ": + ";
        for (std::size_t k = 0; k < c.added.size(); ++k)
            list += (k ? ", " : "") + c.added[k];
        list += "\r\n";
    }
    if (plan->changes.size() > kListedChanges)
        list += "... and " + std::to_string(plan->changes.size() - kListedChanges) + " more\r\n";
    const auto answer = messages.Show({engine::kAppTitle,
                                       NotesText(notes) + "These alternatives would be added:\r\n" +
                                           list + plan->Summary() + ".\r\nStore them?",
                                       platform::Buttons::YesNo, platform::Icon::Question, 1});
    // Any answer but Yes leaves everything unchanged, because nothing has been applied yet.
    if (answer != platform::Answer::Yes) return;
    // A non-empty string is the reason the apply stopped. The rows are then left as they were.
    if (const std::string failed = engine::ApplySpintaxImport(engine_, *plan); !failed.empty()) {
        notice("The import stopped: " + failed, platform::Icon::Exclamation);
        return;
    }
    // Rows of the imported words take the added alternatives after what they
    // hold now, so that Ok, which writes the rows, keeps them.
    for (auto& tokens : lstSuggestions) {
        for (auto& row : tokens.items) {
            // Only spinnable words are matched, and the match ignores letter case. When two
            // changes match, the first one in plan order is used.
            if (!engine_.IsSpinnableWord(row.text)) continue;
            const auto c =
                std::find_if(plan->changes.begin(), plan->changes.end(),
                             [&](const auto& ch) { return text::EqualsNoCase(ch.word, row.text); });
            if (c != plan->changes.end())
                row.SetSubItem(1, engine::MergeAlternatives(row.SubItem(1), c->added));
        }
    }
    // The caption "1" selects the second list and any other caption selects the first. lblItem
    // holds a 1-based index: a non-numeric caption gives 0, which fails the range check, so the
    // text is then not refreshed.
    const int shown = lblList.caption == "1" ? 1 : 0;
    const int item = std::atoi(lblItem.caption.c_str());
    if (item >= 1 && item <= lstSuggestions[shown].Count())
        SetSuggestionsText(lstSuggestions[shown].Item(item).SubItem(1));
    // One word file is counted per change: 1 change gives "1 word file" and 3 give "3 word files".
    notice("Stored " + std::to_string(plan->changes.size()) + " word file" +
               (plan->changes.size() == 1 ? "" : "s") + ".",
           platform::Icon::Information);
    Changed();
}

}  // namespace vm::synonyms
