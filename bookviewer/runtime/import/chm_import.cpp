// CHM: a compiled help file. Its ordinary files are the pages, images and
// styles; the #SYSTEM file names the title, the language (as a Windows
// locale number), the start page and the contents (.hhc) and keyword index
// (.hhk) files, both HTML lists of <object type="text/sitemap"> entries.

#include <chm_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "bookviewer/runtime/import/import.h"
#include "bookviewer/runtime/import/import_util.h"

namespace bv::import {

namespace {

using namespace detail;

// This cap applies to the #SYSTEM file and the contents and keyword lists, which are read whole
// into memory; 32 << 20 is 32 MiB.
constexpr uint64_t kMaxListBytes = 32ull << 20;  // .hhc, .hhk and #SYSTEM
constexpr std::size_t kMaxKeywordBytes = 4000;   // keywords kept per page

struct ChmClose {
    // Lets unique_ptr close the library handle when the reader goes away.
    void operator()(chmFile* h) const { chm_close(h); }
};

// Language tags of the Windows locale numbers help files are written in most.
std::string LanguageOf(uint32_t lcid) {
    static const std::map<uint32_t, const char*> tags = {
        {0x0401, "ar-SA"}, {0x0404, "zh-TW"}, {0x0405, "cs-CZ"}, {0x0406, "da-DK"},
        {0x0407, "de-DE"}, {0x0408, "el-GR"}, {0x0409, "en-US"}, {0x040A, "es-ES"},
        {0x040B, "fi-FI"}, {0x040C, "fr-FR"}, {0x040D, "he-IL"}, {0x040E, "hu-HU"},
        {0x0410, "it-IT"}, {0x0411, "ja-JP"}, {0x0412, "ko-KR"}, {0x0413, "nl-NL"},
        {0x0414, "nb-NO"}, {0x0415, "pl-PL"}, {0x0416, "pt-BR"}, {0x0419, "ru-RU"},
        {0x041D, "sv-SE"}, {0x041F, "tr-TR"}, {0x0422, "uk-UA"}, {0x0804, "zh-CN"},
        {0x0807, "de-CH"}, {0x0809, "en-GB"}, {0x080A, "es-MX"}, {0x080C, "fr-BE"},
        {0x0816, "pt-PT"}, {0x0C07, "de-AT"}, {0x0C09, "en-AU"}, {0x0C0A, "es-ES"},
        {0x0C0C, "fr-CA"}, {0x1009, "en-CA"}};
    // Locale numbers not in the table give an empty language tag.
    const auto it = tags.find(lcid);
    return it == tags.end() ? std::string() : std::string(it->second);
}

struct Listed {
    std::string Path;
    chmUnitInfo Info{};
};

int Collect(chmFile*, chmUnitInfo* ui, void* context) {
    auto* all = static_cast<std::vector<Listed>*>(context);
    // Stops enumeration once more than two million entries are listed, ahead of the MaxEntries
    // check in Run.
    if (all->size() > 2000000) return CHM_ENUMERATOR_FAILURE;
    // The library's path is a fixed buffer, so strnlen bounds the copy at CHM_MAX_PATHLEN.
    all->push_back(Listed{std::string(ui->path, strnlen(ui->path, CHM_MAX_PATHLEN)), *ui});
    return CHM_ENUMERATOR_CONTINUE;
}

class ChmReader {
  public:
    ChmReader(const std::string& path, const std::string& folder, const Limits& limits,
              ImportedBook& book)
        : path_(path), folder_(folder), limits_(limits), book_(book) {}

    bool Run(std::string& error);

  private:
    bool Retrieve(chmUnitInfo& ui, const std::string& name, uint64_t limit, std::string& bytes,
                  std::string& error);
    void ReadSystem();
    // The contents or keyword list name parsed; nothing (with a warning that
    // says what is lost, when the file exists) when it cannot be read.
    XmlDoc ReadList(const std::string& name, const char* lost);
    void ReadContents(const std::string& name);
    void ReadKeywords(const std::string& name);
    void SitemapList(const xmlNode* list, int depth, std::vector<ContentsEntry>& out);
    bool Local(const xmlNode* object, std::string& name, std::vector<std::string>& locals);

    std::string path_, folder_;
    Limits limits_;
    ImportedBook& book_;
    std::unique_ptr<chmFile, ChmClose> chm_;
    std::string hhc_, hhk_, defaultTopic_;
    std::map<std::string, chmUnitInfo> files_;  // normalised name -> object
    std::size_t contentsCount_ = 0;
};

bool ChmReader::Retrieve(chmUnitInfo& ui, const std::string& name, uint64_t limit,
                         std::string& bytes, std::string& error) {
    // The size is checked before the buffer is allocated, so an oversized entry costs no memory.
    if (ui.length > limit) {
        error = path_ + ": the entry \"" + name + "\" unpacks to " + std::to_string(ui.length) +
                " bytes, more than the limit of " + std::to_string(limit);
        return false;
    }
    bytes.assign(static_cast<std::size_t>(ui.length), '\0');
    // An empty entry is returned as an empty string without asking the library to read anything.
    if (ui.length == 0) return true;
    const LONGINT64 got =
        chm_retrieve_object(chm_.get(), &ui, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                            static_cast<LONGINT64>(ui.length));
    // A short read is an error, not a truncated result; the message gives how many bytes arrived.
    if (got != static_cast<LONGINT64>(ui.length)) {
        error = path_ + ": the entry \"" + name + "\" is damaged (" + std::to_string(got) + " of " +
                std::to_string(ui.length) + " bytes could be read)";
        return false;
    }
    return true;
}

void ChmReader::ReadSystem() {
    chmUnitInfo ui{};
    // A help file without #SYSTEM is not an error; the list names then come from the file list in
    // Run.
    if (chm_resolve_object(chm_.get(), "/#SYSTEM", &ui) != CHM_RESOLVE_SUCCESS) return;
    std::string bytes, error;
    if (!Retrieve(ui, "#SYSTEM", kMaxListBytes, bytes, error)) {
        book_.Warnings.push_back(error);
        return;
    }
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // A version number, then records: 16-bit code, 16-bit length, data.
    std::size_t at = 4;
    // Each record needs its 4-byte header. A record whose length runs past the end stops parsing
    // and keeps the records already read. Example: at 4, a record with code 3 and length 10 takes
    // the title from bytes 8 to 17, and parsing continues at 18.
    while (at + 4 <= bytes.size()) {
        const unsigned code = u16(at);
        const std::size_t len = u16(at + 2);
        at += 4;
        if (len > bytes.size() - at) break;
        std::string text = bytes.substr(at, len);
        // Text stops at the first NUL, so padded or terminated strings lose their tail.
        text = text.substr(0, text.find('\0'));
        switch (code) {
            case 0:
                hhc_ = text;
                break;
            case 1:
                hhk_ = text;
                break;
            case 2:
                defaultTopic_ = text;
                break;
            case 3:
                book_.Title = FoldBlanks(ToUtf8(text));
                break;
            case 4:
                // The locale number is two 16-bit halves, low half first; shorter data leaves the
                // language unchanged.
                if (len >= 4)
                    book_.Language =
                        LanguageOf(u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16));
                break;
            default:
                break;
        }
        at += len;
    }
}

// The "Name" and every "Local" of a sitemap object; Local values may be
// written as "file.chm::/page.htm" and with backslashes.
bool ChmReader::Local(const xmlNode* object, std::string& name, std::vector<std::string>& locals) {
    name.clear();
    locals.clear();
    for (const xmlNode* p = object->children; p != nullptr; p = p->next) {
        if (!IsElement(p, "param")) continue;
        const std::string key = Attribute(p, "name");
        std::string value = Attribute(p, "value");
        if (key == "Name" || key == "name") {
            // Only the first Name counts; keys are matched in exactly two spellings.
            if (name.empty()) name = FoldBlanks(value);
        } else if (key == "Local" || key == "local") {
            // Example: "help.chm::/html\a.htm" loses everything up to and including "::" and then
            // the leading slash, leaving html\a.htm for ResolveLink.
            if (const std::size_t sep = value.find("::"); sep != std::string::npos)
                value = value.substr(sep + 2);
            while (!value.empty() && (value[0] == '/' || value[0] == '\\'))
                value.erase(0, 1);
            std::string path, frag;
            // Values that ResolveLink rejects are dropped; the fragment stays attached to the
            // path.
            if (ResolveLink("", value, path, frag)) locals.push_back(path + frag);
        }
    }
    // An object with neither a name nor a usable Local reports false.
    return !name.empty() || !locals.empty();
}

void ChmReader::SitemapList(const xmlNode* list, int depth, std::vector<ContentsEntry>& out) {
    // Depth counts nested lists from 0; lists at MaxContentsDepth and below are skipped whole.
    if (depth >= limits_.MaxContentsDepth) return;
    for (const xmlNode* c = list->children; c != nullptr; c = c->next) {
        if (IsElement(c, "li")) {
            // contentsCount_ is shared by every call, so once it passes MaxContentsEntries each
            // further call returns at its next item and the rest of the list is dropped.
            if (++contentsCount_ > limits_.MaxContentsEntries) return;
            ContentsEntry e;
            std::vector<std::string> locals;
            for (const xmlNode* k = c->children; k != nullptr; k = k->next) {
                // Objects are read only while the entry still has neither label nor target, so the
                // first object that yields either one wins.
                if (IsElement(k, "object") && e.Label.empty() && e.Target.empty()) {
                    Local(k, e.Label, locals);
                    if (!locals.empty()) e.Target = locals.front();
                } else if (IsElement(k, "ul")) {
                    SitemapList(k, depth + 1, e.Children);
                }
            }
            // Items are kept even when both label and target are empty.
            out.push_back(std::move(e));
        } else if (IsElement(c, "ul")) {
            // A list beside the items rather than inside one: it belongs to
            // the item before it.
            if (out.empty())
                SitemapList(c, depth + 1, out);
            else
                SitemapList(c, depth + 1, out.back().Children);
        }
    }
}

// A name missing from the archive returns null silently; a read or parse failure returns null with
// a warning.
XmlDoc ChmReader::ReadList(const std::string& name, const char* lost) {
    const auto it = files_.find(name);
    if (it == files_.end()) return nullptr;
    std::string bytes, error;
    if (!Retrieve(it->second, name, kMaxListBytes, bytes, error)) {
        book_.Warnings.push_back(error);
        return nullptr;
    }
    XmlDoc doc = ParseHtml(bytes);
    if (!doc) book_.Warnings.push_back(name + " cannot be read; " + lost);
    return doc;
}

void ChmReader::ReadContents(const std::string& name) {
    XmlDoc doc = ReadList(name, "the book has no contents");
    if (!doc) return;
    // Contents come from the ul that FindElement returns; a document without one leaves the
    // contents empty.
    const xmlNode* list = FindElement(reinterpret_cast<const xmlNode*>(doc.get()), "ul");
    if (list != nullptr) SitemapList(list, 0, book_.Contents);
}

void ChmReader::ReadKeywords(const std::string& name) {
    XmlDoc doc = ReadList(name, "the pages get no keywords");
    if (!doc) return;
    std::map<std::string, std::size_t> used;  // page -> keyword bytes kept
    bool cut = false;
    // Depth-first walk with an explicit stack. Children are pushed last to first so they pop in
    // document order, and object nodes are not descended into.
    std::vector<const xmlNode*> stack{reinterpret_cast<const xmlNode*>(doc.get())};
    while (!stack.empty()) {
        const xmlNode* n = stack.back();
        stack.pop_back();
        if (IsElement(n, "object")) {
            std::string keyword;
            std::vector<std::string> locals;
            Local(n, keyword, locals);
            for (const std::string& l : locals) {
                const std::string page = l.substr(0, l.find('#'));
                // Keywords without a name, or pointing at a page not in the archive, are skipped,
                // and a repeated keyword for the same page is kept once.
                if (keyword.empty() || !files_.count(page)) continue;
                auto& words = book_.PageKeywords[page];
                if (std::find(words.begin(), words.end(), keyword) != words.end()) continue;
                // Each kept keyword adds its length plus two to the page's total. With 3995 used,
                // a 6-byte keyword is refused (4001 > 4000), while a 5-byte one is kept and raises
                // the total to 4002, so later keywords for that page are refused.
                if (used[page] + keyword.size() > kMaxKeywordBytes) {
                    cut = true;
                    continue;
                }
                used[page] += keyword.size() + 2;
                words.push_back(keyword);
            }
            continue;
        }
        for (const xmlNode* c = n->last; c != nullptr; c = c->prev)
            if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
    }
    if (cut)
        book_.Warnings.push_back("some pages have more than " + std::to_string(kMaxKeywordBytes) +
                                 " bytes of keywords; the rest are left out");
}

bool ChmReader::Run(std::string& error) {
    // Clears anything already in book, so it holds only what this run sets.
    book_ = ImportedBook{};
    book_.Format = "CHM";
    struct stat st {};
    // Only a regular file is accepted; its size is passed to the Unpacker below.
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot read " + path_;
        return false;
    }
    chm_.reset(chm_open(path_.c_str()));
    if (!chm_) {
        error = path_ + " is not a readable CHM file";
        return false;
    }
    std::vector<Listed> all;
    if (!chm_enumerate(chm_.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, Collect, &all)) {
        error = path_ + ": the list of files cannot be read";
        return false;
    }
    if (all.size() > limits_.MaxEntries) {
        error = path_ + " holds more than " + std::to_string(limits_.MaxEntries) + " entries";
        return false;
    }
    // #SYSTEM is read before the file list is walked, so its contents and keyword names take
    // precedence over the first .hhc or .hhk found by name.
    ReadSystem();

    Unpacker out(folder_, limits_, static_cast<uint64_t>(st.st_size));
    // Names are checked and sizes added up before anything is written.
    uint64_t total = 0;
    std::vector<std::string> names;
    for (const Listed& l : all) {
        std::string raw = l.Path;
        // The leading slash is removed before NormaliseName; a name it rejects fails the whole
        // import.
        if (!raw.empty() && raw[0] == '/') raw.erase(0, 1);  // every name starts with "/"
        std::string name, why;
        if (!NormaliseName(raw, name, why)) {
            error = path_ + ": " + why;
            return false;
        }
        // Two entries that normalise to the same name fail the import rather than one replacing
        // the other.
        if (!files_.emplace(name, l.Info).second) {
            error = path_ + ": the entry \"" + name + "\" appears twice";
            return false;
        }
        const std::string lower = [&] {
            std::string s = name;
            for (char& ch : s)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return s;
        }();
        // The contents and keyword lists become the book's contents page and
        // keywords; they are not pages themselves.
        if (lower.size() > 4 && (lower.ends_with(".hhc") || lower.ends_with(".hhk"))) {
            if (hhc_.empty() && lower.ends_with(".hhc")) hhc_ = name;
            if (hhk_.empty() && lower.ends_with(".hhk")) hhk_ = name;
            continue;
        }
        total += l.Info.length;
        // Both the entry's own size and the running total are checked in this first pass, before
        // the second pass writes any byte.
        if (!out.Admit(name, l.Info.length, why) || !out.AdmitTotal(total, why)) {
            error = path_ + ": " + why;
            return false;
        }
        names.push_back(name);
    }
    for (const std::string& name : names) {
        std::string bytes, why;
        // The second pass unpacks and writes each admitted name; any failure stops the import.
        if (!Retrieve(files_[name], name, out.PerEntryLimit(), bytes, error)) return false;
        if (!out.Write(name, bytes, why)) {
            error = path_ + ": " + why;
            return false;
        }
    }
    // An archive holding only list files reaches here with no names and is rejected.
    if (names.empty()) {
        error = path_ + " holds no pages";
        return false;
    }
    // Files come from what the Unpacker reports as written, not from the name list.
    book_.Files.assign(out.Written().begin(), out.Written().end());
    for (const std::string& f : book_.Files)
        if (IsTextPage(f)) book_.TextPages.push_back(f);

    std::string frag;
    // Strips leading slashes and normalises through ResolveLink. A name it rejects becomes empty
    // and is then skipped, and any fragment is discarded.
    auto normalList = [&](std::string& n) {
        std::string p;
        while (!n.empty() && (n[0] == '/' || n[0] == '\\'))
            n.erase(0, 1);
        n = ResolveLink("", n, p, frag) ? p : std::string();
    };
    normalList(hhc_);
    normalList(hhk_);
    normalList(defaultTopic_);
    if (!hhc_.empty()) ReadContents(hhc_);
    if (!hhk_.empty()) ReadKeywords(hhk_);
    // Bounds are applied after both lists are read, before the page order walks the contents.
    BoundContents(book_, limits_);

    // The page order: the order in which the contents first name each page,
    // then the remaining pages by name. Titles: the first contents label.
    std::set<std::string> seen;
    const std::vector<const ContentsEntry*> inOrder = InDocumentOrder(book_.Contents);
    for (const ContentsEntry* e : inOrder) {
        // Only text pages named by the contents, without their fragment, enter PageOrder, each
        // once. The first label seen for a page becomes its title.
        const std::string page = e->Target.substr(0, e->Target.find('#'));
        if (page.empty() || !IsTextPage(page)) continue;
        if (seen.insert(page).second) book_.PageOrder.push_back(page);
        if (!book_.PageTitles.count(page)) book_.PageTitles[page] = e->Label;
    }
    for (const std::string& p : book_.TextPages) {
        if (book_.PageTitles.count(p)) continue;
        std::string bytes, why;
        std::string title;
        // Pages the contents do not name are read again so the title can come from their markup.
        // An unreadable or untitled page is titled with its path.
        if (Retrieve(files_[p], p, limits_.MaxEntryBytes, bytes, why)) title = PageTitle(bytes);
        book_.PageTitles[p] = title.empty() ? p : title;
    }
    if (book_.Contents.empty()) {
        book_.Warnings.push_back(
            "the help file has no contents list; its pages are listed by name");
        // The fallback contents list every text page flat, in TextPages order, under the titles
        // just found.
        for (const std::string& p : book_.TextPages)
            book_.Contents.push_back(ContentsEntry{book_.PageTitles[p], p, {}});
    }
    // The start page is #SYSTEM's default topic if it was written, else the first page in contents
    // order, else the first text page. With none of these, StartPage stays empty.
    if (!defaultTopic_.empty() && out.Written().count(defaultTopic_))
        book_.StartPage = defaultTopic_;
    else if (!book_.PageOrder.empty())
        book_.StartPage = book_.PageOrder.front();
    else if (!book_.TextPages.empty())
        book_.StartPage = book_.TextPages.front();
    return true;
}

}  // namespace

bool ImportChm(const std::string& path, const std::string& pageFolder, const Limits& limits,
               ImportedBook& book, std::string& error) {
    // One reader per import; it fills book directly.
    ChmReader reader(path, pageFolder, limits, book);
    return reader.Run(error);
}

}  // namespace bv::import
