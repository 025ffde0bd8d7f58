/*
 * Converts in both directions between the engine's word alternatives and spintax. ArticleSpintax
 * writes the current title and content words as spintax, each spinnable word as a choice group of
 * its spin outcomes and every other piece escaped. PlanSpintaxImport parses spintax and keeps only
 * choice groups whose options are single spinnable words. For each such word it plans the
 * alternatives that its stored text lacks. ApplySpintaxImport then writes the planned texts.
 */
#include "engine/spintax_article.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "common/text.h"
#include "engine/engine.h"
#include "engine/text_file.h"
#include "engine/uniqueness.h"

namespace vm::engine {

std::string WordSpintax(const std::string& w, const std::string& alternatives) {
    const std::vector<std::string> outcomes = SpinOutcomes(w, alternatives);
    // A word with at most one outcome is written as escaped text rather than as a group with one
    // option.
    if (outcomes.size() <= 1) return SpintaxEscape(w);
    std::string out = "{";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (i) out += '|';
        out += SpintaxEscape(outcomes[i]);
    }
    return out + "}";
}

std::string ArticleSpintax(const Engine& engine) {
    // Repeated words read their stored alternatives only once.
    std::map<std::string, std::string> read;  // alternatives read once per distinct word
    auto piece = [&](const std::string& t) {
        if (!engine.IsSpinnableWord(t)) return SpintaxEscape(t);
        auto it = read.find(t);
        if (it == read.end()) it = read.emplace(t, engine.Store().Read(t)).first;
        return WordSpintax(t, it->second);
    };
    std::string title, contents;
    const auto& tt = engine.sTitleWords;
    // Every entry of sTitleWords except the last is written into the title.
    for (std::size_t i = 0; i + 1 < tt.size(); ++i)
        title += piece(tt[i]);
    for (const auto& t : engine.sContentWords)
        contents += piece(t);
    // A blank line separates the title from the contents, and every LF in the contents becomes CR
    // LF.
    return title + "\r\n\r\n" + text::ReplaceAll(contents, "\n", "\r\n");
}

namespace {
// False for an empty string, for any string holding an article delimiter and for any string
// holding a CR.
bool IsSingleWord(const std::string& s) {
    if (s.empty()) return false;
    for (const auto& d : ArticleDelimiters())
        if (s.find(d) != std::string::npos) return false;
    return s.find('\r') == std::string::npos;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}
}  // namespace

// Gives, for example, "1 word to change; 2 groups of single words used, 0 other groups left
// alone".
std::string ImportPlan::Summary() const {
    return std::to_string(changes.size()) + " word" + (changes.size() == 1 ? "" : "s") +
           " to change; " + std::to_string(groupsUsed) + " group" + (groupsUsed == 1 ? "" : "s") +
           " of single words used, " + std::to_string(groupsSkipped) + " other group" +
           (groupsSkipped == 1 ? "" : "s") + " left alone";
}

std::string ImportPlan::Describe() const {
    std::string out;
    for (const auto& c : changes) {
        if (c.hadFile)
            out += c.word + ": " + Quoted(c.before) + " -> " + Quoted(c.after) + "\n";
        else
            out += c.word + " (new): " + Quoted(c.after) + "\n";
    }
    return out + Summary() + "\n";
}

std::optional<ImportPlan> PlanSpintaxImport(const Engine& engine, std::string_view spintax,
                                            SpintaxError* error, SpintaxReading reading,
                                            std::vector<SpintaxNote>* notes) {
    // On a parse failure Parse has already filled *error, and the plan is not made.
    const auto parsed = Spintax::Parse(spintax, reading, error, notes);
    if (!parsed) return std::nullopt;
    ImportPlan plan;
    struct Entry {
        ImportChange change;
        std::vector<std::string> have;  // trimmed entries the text holds now
    };
    std::vector<Entry> entries;
    std::map<std::string, std::size_t> byKey;  // upper-cased word -> entry

    for (const auto& g : parsed->Groups()) {
        std::vector<std::string> words;
        // A group is used only if it is a choice group, has no nested groups and has at least two
        // options, each a trimmed single spinnable word. Any failing option stops the scan.
        bool usable = !g.permutation && g.allPlain && g.options.size() > 1;
        for (const auto& o : g.options) {
            std::string w = text::TrimSpaces(o);
            if (!usable) break;
            if (!IsSingleWord(w) || !engine.IsSpinnableWord(w)) usable = false;
            words.push_back(std::move(w));
        }
        if (!usable) {
            ++plan.groupsSkipped;
            continue;
        }
        ++plan.groupsUsed;
        for (const auto& w : words) {
            // Words that differ only in case share one entry, and the first spelling seen names
            // it.
            const std::string key = text::ToUpper(w);
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                Entry e;
                e.change.word = w;
                // The error_code overload makes a missing or unreadable path give false instead of
                // throwing.
                std::error_code ec;  // no folder is created while planning
                e.change.hadFile =
                    std::filesystem::is_regular_file(engine.Store().WordFilePath(w), ec);
                e.change.before = engine.Store().Read(w);
                e.change.after = e.change.before;
                for (const auto& piece : text::Split(e.change.before, ","))
                    e.have.push_back(text::TrimSpaces(piece));
                entries.push_back(std::move(e));
                it = byKey.emplace(key, entries.size() - 1).first;
            }
            Entry& e = entries[it->second];
            // For {big|large|huge}, "big" gains "large" and "huge" unless it already lists them.
            // The word itself is skipped ignoring case, while the listed entries are compared
            // exactly after trimming.
            for (const auto& other : words) {
                if (text::ToUpper(other) == key) continue;
                if (std::find(e.have.begin(), e.have.end(), other) != e.have.end()) continue;
                // A stored text that is empty after trimming is replaced rather than given a
                // leading ", ".
                e.change.after = text::TrimSpaces(e.change.after).empty()
                                     ? other
                                     : e.change.after + ", " + other;
                e.have.push_back(other);
                e.change.added.push_back(other);
            }
        }
    }
    // Only words that gain something become changes, in the order they first appeared.
    for (auto& e : entries)
        if (!e.change.added.empty()) plan.changes.push_back(std::move(e.change));
    return plan;
}

std::string MergeAlternatives(const std::string& text, const std::vector<std::string>& add) {
    std::vector<std::string> have;
    for (const auto& piece : text::Split(text, ","))
        have.push_back(text::TrimSpaces(piece));
    std::string out = text;
    for (const auto& a : add) {
        // have grows as words are added, so a word repeated in add is appended only once.
        if (std::find(have.begin(), have.end(), a) != have.end()) continue;
        out = text::TrimSpaces(out).empty() ? a : out + ", " + a;
        have.push_back(a);
    }
    return out;
}

std::string ApplySpintaxImport(const Engine& engine, const ImportPlan& plan) {
    // Every name is checked before any write, so a bad name stops the import with nothing written.
    for (const auto& c : plan.changes)
        if (const std::string p = engine.Store().NameProblem(c.word); !p.empty())
            return "cannot store alternatives for '" + c.word + "': " + p;
    for (const auto& c : plan.changes) {
        try {
            // A failed write returns at once, and the changes written before it stay written. An
            // empty result means every change was written.
            engine.Store().Write(c.word, c.after);
        } catch (const FileError& e) {
            return "cannot store alternatives for '" + c.word + "': " + e.what();
        }
    }
    return {};
}

}  // namespace vm::engine
