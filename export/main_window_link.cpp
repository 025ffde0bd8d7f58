/*
 * Gives an article list without columns the three record columns, each 1440 wide.
 */
#include "export/main_window_link.h"

namespace vm::exporter {

void EnsureArticleColumns(controls::ListView& list) {
    if (!list.columns.empty()) return;
    list.columns = {{"keyword", 1440}, {"title", 1440}, {"description", 1440}};
}

}  // namespace vm::exporter
