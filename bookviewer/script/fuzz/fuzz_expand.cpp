// Fuzzes text expansion in both delimiter modes and the markup conversion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bookviewer/script/expander.h"
#include "bookviewer/script/fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bv::ProjectContext context = [] {
        bv::ProjectContext c;
        c.Settings.Title = "T[Title]";
        c.Variables["a"] = "[b]";
        c.Variables["b"] = "{[a]}";
        c.Constants.push_back({"C", "", "[LBracket]C[RBracket]", 0, 1});
        return c;
    }();
    static bv::script::FakeHost host;
    static bv::script::TextExpander expander(context, host);
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)expander.Expand(text, bv::script::Delimiters::Normal);
    (void)expander.Expand(text, bv::script::Delimiters::File);
    const std::string markup = bv::script::ToMarkup(text);
    if (markup.find('<') != std::string::npos) {
        // every '<' the conversion leaves must start a line break it inserted
        for (std::size_t p = markup.find('<'); p != std::string::npos; p = markup.find('<', p + 1))
            if (markup.compare(p, 4, "<br>") != 0) __builtin_trap();
    }
    return 0;
}
