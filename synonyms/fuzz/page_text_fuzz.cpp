// Fuzzes the readers of thesaurus pages: the HTML body-text step and the
// page parser with and without a suffix. Both take whatever a server sends.

#include <cstddef>
#include <cstdint>
#include <string>

#include "synonyms/html_text.h"
#include "synonyms/thesaurus_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text = vm::synonyms::HtmlBodyText(input);
    (void)vm::synonyms::ParsePageText(text, "");
    (void)vm::synonyms::ParsePageText(input, "ing");
    return 0;
}
