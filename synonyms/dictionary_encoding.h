#pragma once
// Text in a dictionary file's own encoding. The thesaurus and spelling
// dictionary files name their encoding (the thesaurus on its first line, the
// spelling dictionary in its affix file's SET line); most are UTF-8, some
// are single-byte ("ISO8859-1", "KOI8-R", a code page with a maker's prefix). The program
// works in UTF-8, so words go to a dictionary in its encoding and its
// answers come back in UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace vm::synonyms {

class DictionaryEncoding {
  public:
    // The encoding a dictionary names ("" or any spelling of UTF-8: no conversion).
    explicit DictionaryEncoding(std::string_view name = {});

    // True when the files are UTF-8 (nothing to convert).
    bool IsUtf8() const { return name_.empty(); }
    // The conversion's name as the converter knows it ("" for UTF-8).
    const std::string& Name() const { return name_; }
    // True when the converter knows the encoding.
    bool Known() const { return known_; }

    // Program text (UTF-8) in the dictionary's encoding; nothing when a
    // character cannot be written in it (such a word is not in the dictionary).
    std::optional<std::string> ToDictionary(std::string_view utf8) const;
    // Dictionary text in UTF-8; bytes the encoding does not define become U+FFFD.
    std::string FromDictionary(std::string_view bytes) const;

  private:
    std::string name_;
    bool known_ = true;
};

}  // namespace vm::synonyms
