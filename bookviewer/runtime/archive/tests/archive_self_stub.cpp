// Reads the book appended to this program: prints the page count, the
// title and every page's decoded size, or the load failure, and exits 0
// when the book was read. Used as the base executable of test books.
#include <cstdio>
#include <string>

#include "bookviewer/runtime/archive/archive.h"

int main() {
    bv::BookArchive& archive = bv::SelfArchive();
    bv::ProjectContext& context = bv::TheProjectContext();
    if (!archive.OpenSelf() || !archive.LoadBook(context)) {
        std::printf("no book: %s\n", archive.LastError().c_str());
        return 3;
    }
    std::printf("pages %zu title %s\n", context.Pages.size(), context.Settings.Title.c_str());
    for (std::size_t i = 0; i < context.Pages.size(); ++i) {
        std::string content;
        if (!archive.ReadPage(context, i, content)) {
            std::printf("page %s unreadable: %s\n", context.Pages[i].FileName.c_str(),
                        archive.LastError().c_str());
            return 4;
        }
        std::printf("page %s %zu\n", context.Pages[i].FileName.c_str(), content.size());
    }
    return 0;
}
