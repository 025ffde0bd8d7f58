// libFuzzer target: a contents page and titles from hostile bytes. The input
// is read as a contents page, and its halves as a title and a TitleStrip
// pattern; the results are checked against the rules they promise.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bookviewer/runtime/booktext/contents.h"
#include "bookviewer/runtime/booktext/titles.h"

namespace {

std::size_t Depth(const std::vector<bv::booktext::ContentsEntry>& entries) {
    std::size_t deepest = 0;
    for (const auto& e : entries)
        deepest = std::max(deepest, 1 + Depth(e.Children));
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto tree = bv::booktext::ParseContents(input);
    if (bv::booktext::CountEntries(tree) > bv::booktext::kMaxContentsEntries) std::abort();
    if (Depth(tree) > static_cast<std::size_t>(bv::booktext::kMaxContentsDepth) + 1) std::abort();
    for (const auto& e : tree) {
        const std::string target = bv::booktext::ResolveHref("a/contents.html", e.Href);
        if (target.empty() || bv::booktext::IsOutsideHref(target)) continue;
        // A resolved page never leaves the book: no absolute name, no ".." part.
        const std::string name = target.substr(0, target.find('#'));
        if (name[0] == '/') std::abort();
        std::size_t at = 0;
        while (at <= name.size()) {
            std::size_t end = name.find('/', at);
            if (end == std::string::npos) end = name.size();
            if (name.compare(at, end - at, "..") == 0) std::abort();
            at = end + 1;
        }
    }
    const std::string_view title = input.substr(0, size / 2);
    const std::string_view pattern = input.substr(size / 2);
    const std::string shown = bv::booktext::DecodeTitle(title);
    if (!shown.empty() && (shown.front() == ' ' || shown.back() == ' ')) std::abort();
    const std::string stripped = bv::booktext::StripTitle(shown, pattern);
    if (stripped.size() > shown.size() || shown.compare(0, stripped.size(), stripped) != 0)
        std::abort();  // only a tail is ever removed
    const int ab = bv::booktext::NaturalCompare(title, pattern);
    const int ba = bv::booktext::NaturalCompare(pattern, title);
    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
    return 0;
}
