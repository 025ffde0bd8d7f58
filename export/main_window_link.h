#pragma once
// What the exporters and the page writer use of the main window: the current
// variant (the title and contents boxes, which hold the next record to export
// and are replaced by a new variant after each record), the article list that
// stages records, and the variant generator. The desktop program points these
// at frmMain's controls and its engine; the command-line tool at a plain
// ArticleControls holder.

#include <functional>
#include <string>

#include "controls/controls.h"

namespace vm::exporter {

// The variant generator's two operations.
struct VariantGenerator {
    std::function<std::string()> generateTitle;     // one new title variant
    std::function<std::string()> generateContents;  // one new contents variant
};

// References to the main window's current-variant boxes, its article list and the generator.
struct MainWindowLink {
    controls::TextBox& txtTitle;      // current variant's title (read, then replaced)
    controls::TextBox& txtArticle;    // current variant's contents (read, then replaced)
    controls::ListView& lstArticles;  // record table: keyword, title, description
    VariantGenerator generator;       // makes the next variant

    // Replaces the current variant by a newly generated title and contents.
    void Advance() {
        txtTitle.text = generator.generateTitle();
        txtArticle.text = generator.generateContents();
    }
};

// The same controls as plain values, for a program without a main window.
struct ArticleControls {
    controls::TextBox txtTitle;      // current variant's title
    controls::TextBox txtArticle;    // current variant's contents
    controls::ListView lstArticles;  // the article list

    // A link to these controls that generates with `generator`.
    MainWindowLink Link(VariantGenerator generator) {
        return MainWindowLink{txtTitle, txtArticle, lstArticles, std::move(generator)};
    }
};

// Gives the article list its three columns "keyword", "title" and "description" when it has none.
void EnsureArticleColumns(controls::ListView& list);

}  // namespace vm::exporter
