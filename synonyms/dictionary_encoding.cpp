#include "synonyms/dictionary_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "common/text.h"

namespace vm::synonyms {

namespace {

// The converter's name for a dictionary's encoding name.
std::string ConverterName(std::string_view given) {
    std::string n = text::ToUpper(text::TrimSpaces(std::string(given)));
    if (n.empty() || n == "UTF-8" || n == "UTF8") return {};
    // Some dictionaries put a maker's prefix before a code page number
    // ("<maker>-cp1251"); the converter knows it as "CP1251".
    if (std::size_t cp = n.find("-CP"); cp != std::string::npos && cp > 0 &&
                                        cp + 3 < n.size() &&
                                        n.find_first_not_of("0123456789", cp + 3) == std::string::npos)
        n = n.substr(cp + 1);
    // "ISO8859-1" is spelled "ISO-8859-1" by the converter.
    if (n.rfind("ISO8859", 0) == 0) n = "ISO-8859" + n.substr(7);
    return n;
}

// in converted from `from` to `to`; nothing when a character cannot be
// converted and `strict` is set, otherwise U+FFFD in its place.
std::optional<std::string> Convert(std::string_view in, const std::string& to,
                                   const std::string& from, bool strict) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    std::vector<char> buf(1024);
    std::size_t pos = 0;
    while (pos < in.size()) {
        char* inp = const_cast<char*>(in.data() + pos);
        std::size_t inLeft = in.size() - pos;
        char* outp = buf.data();
        std::size_t outLeft = buf.size();
        const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        pos = in.size() - inLeft;
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (strict) {
            iconv_close(cd);
            return std::nullopt;
        }
        text::AppendUtf8(out, 0xFFFD);
        ++pos;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

DictionaryEncoding::DictionaryEncoding(std::string_view name) : name_(ConverterName(name)) {
    if (name_.empty()) return;
    iconv_t cd = iconv_open("UTF-8", name_.c_str());
    known_ = cd != reinterpret_cast<iconv_t>(-1);
    if (known_) iconv_close(cd);
}

std::optional<std::string> DictionaryEncoding::ToDictionary(std::string_view utf8) const {
    if (IsUtf8()) return std::string(utf8);
    if (!known_) return std::nullopt;
    return Convert(utf8, name_, "UTF-8", true);
}

std::string DictionaryEncoding::FromDictionary(std::string_view bytes) const {
    if (IsUtf8()) return std::string(bytes);
    if (!known_) return {};
    return Convert(bytes, "UTF-8", name_, false).value_or(std::string());
}

}  // namespace vm::synonyms
