// Fuzz target of the profile-string reader: any file text, any names.
// Checks, beside the sanitizers:
//   - every key that KeyNames lists for a section that SectionNames lists is found by FindValue;
//   - SetValue of a plain value (no blanks around it, no line break, no
//     surrounding quotes) under plain names is read back by FindValue;
//   - SetValue leaves the value of every other listed key as it was.

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/profile.h"
#include "common/text.h"

namespace {

#define CHECK(cond)                                                                \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                          \
        }                                                                          \
    } while (0)

// The text with every byte outside printable ASCII written as \xNN.
std::string Escaped(const std::string& s) {
    std::string out;
    char buf[5];
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    return out;
}

// Prints the case when a check is about to fail, so that it can be reproduced.
void Explain(const std::string& file, int mode, const std::string& section, const std::string& key,
             const std::string& value, const std::string& updated, const std::string& s,
             const std::string& k) {
    std::fprintf(stderr,
                 "mode %d section \"%s\" key \"%s\" value \"%s\"\nfile    \"%s\"\nupdated "
                 "\"%s\"\nchanged key \"%s\" of section \"%s\"\n",
                 mode, Escaped(section).c_str(), Escaped(key).c_str(), Escaped(value).c_str(),
                 Escaped(file).c_str(), Escaped(updated).c_str(), Escaped(k).c_str(),
                 Escaped(s).c_str());
}

// Whether two names might be the same name to the reader (letter case ignored).
bool MaybeSameName(const std::string& a, const std::string& b) {
    if (vm::text::EqualsNoCase(a, b)) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A name or value from a few plain characters (and an accented letter).
std::string Plain(FuzzedDataProvider& in, std::size_t maxLen) {
    static const char* const kParts[] = {"a", "B",        "k",        "1",  "_",
                                         ".", "\xC3\xA9", "\xC3\x89", "x y"};
    std::string s;
    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(1, maxLen);
    for (std::size_t i = 0; i < n; ++i)
        s += kParts[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kParts) - 1)];
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = Plain(in, 4);
    const std::string key = Plain(in, 4);
    const std::string value = Plain(in, 6);
    const int mode = in.ConsumeIntegralInRange<int>(0, 3);
    const std::string file = in.ConsumeRemainingBytesAsString();

    // What the file holds now.
    std::vector<std::pair<std::pair<std::string, std::string>, std::optional<std::string>>> before;
    for (const auto& s : vm::profile::SectionNames(file))
        for (const auto& k : vm::profile::KeyNames(file, s)) {
            const auto v = vm::profile::FindValue(file, s, k);
            CHECK(v.has_value());
            before.push_back({{s, k}, v});
        }

    switch (mode) {
        case 0: {  // set, then read back
            const std::string updated = vm::profile::SetValue(file, section, key, value);
            const auto got = vm::profile::FindValue(updated, section, key);
            CHECK(got.has_value() && *got == value);
            for (const auto& [names, v] : before)
                if (!MaybeSameName(names.first, section) || !MaybeSameName(names.second, key))
                    if (vm::profile::FindValue(updated, names.first, names.second) != v) {
                        Explain(file, mode, section, key, value, updated, names.first,
                                names.second);
                        CHECK(false);
                    }
            break;
        }
        case 1: {  // remove a key: the other keys keep their values
            const std::string updated = vm::profile::SetValue(file, section, key, std::nullopt);
            for (const auto& [names, v] : before)
                if (!MaybeSameName(names.first, section) || !MaybeSameName(names.second, key))
                    if (vm::profile::FindValue(updated, names.first, names.second) != v) {
                        Explain(file, mode, section, key, value, updated, names.first,
                                names.second);
                        CHECK(false);
                    }
            break;
        }
        case 2: {  // remove a section: the other sections keep their values
            const std::string updated =
                vm::profile::SetValue(file, section, std::nullopt, std::nullopt);
            for (const auto& [names, v] : before)
                if (!MaybeSameName(names.first, section))
                    if (vm::profile::FindValue(updated, names.first, names.second) != v) {
                        Explain(file, mode, section, key, value, updated, names.first,
                                names.second);
                        CHECK(false);
                    }
            break;
        }
        default:  // reading with the fuzzed text as the names
            (void)vm::profile::FindValue(file, file, file);
            (void)vm::profile::KeyNames(file, file);
            (void)vm::profile::Truncate(file, value.size(), vm::profile::Unit::CodePoints);
            break;
    }
    return 0;
}
