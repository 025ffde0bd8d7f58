/*
 * Provides the helpers that both importers share. NormaliseName and ResolveLink turn entry names
 * and hrefs into relative paths under the page folder, or refuse them. Unpacker holds per-import
 * state (the set of names written and the bytes written so far) and checks every write against the
 * Limits. Admit can be asked with a declared size before decompressing, and Write checks again
 * with the real size. XML and HTML are parsed with libxml2 after a process-wide loader that
 * refuses external entities is installed, and small tree queries read elements, attributes and
 * text. BoundContents trims the contents tree against the written files and the limits.
 */
#include "bookviewer/runtime/import/import_util.h"

#include <fcntl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "bookviewer/runtime/booktext/paths.h"

namespace bv::import::detail {

namespace {

// Only these five ASCII characters count as blanks; no other byte does.
bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Only A–Z are changed, so bytes of multi-byte UTF-8 sequences are left alone and the locale plays
// no part.
std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Comparing sizes first avoids two lowercase copies when the lengths already differ.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

// Joins dir and a relative path and resolves "." and ".." components; false
// when the path climbs above the top or names nothing.
bool JoinNormal(const std::string& dir, std::string_view rel, std::string& out) {
    std::string joined = dir;
    joined += '/';
    joined += rel;
    return bv::booktext::NormalizePath(joined, out) && !out.empty();
}

// Refuses every external entity or DTD the XML parser might try to load.
xmlParserInputPtr NoExternalLoad(const char*, const char*, xmlParserCtxtPtr) {
    // Returning null makes libxml2 fail the load rather than read a file or fetch a URL.
    return nullptr;
}

void InstallNoExternalLoader() {
    // The external entity loader is a process-wide libxml2 setting. call_once installs it exactly
    // once, from whichever thread parses first, before any parse runs.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(NoExternalLoad);
    });
}

// Lead bytes decide the length: C2–DF one continuation byte, E0–EF two, F0–F4 three. Anything
// else, including C0, C1 and stray continuation bytes, fails. For "é" (C3 A9), extra is 1 and A9 &
// C0 is 80, so it passes.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c < 0xE0)
            extra = 1;
        else if (c >= 0xE0 && c < 0xF0)
            extra = 2;
        else if (c >= 0xF0 && c < 0xF5)
            extra = 3;
        else
            return false;
        // Catches a sequence cut off by the end of the string. For a lone C3, 0 + 1 >= 1 gives
        // false.
        if (i + extra >= s.size() && extra > 0) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Encodes at most three bytes, so code points up to FFFF. Callers pass only single bytes or table
// entries, which stay within that range. For 20AC the bytes are E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 code points of the bytes 0x80..0x9F (0 where undefined).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Text and CDATA are joined in document order. Comments and processing instructions are skipped
// because only elements are entered. Below depth 200 the text is dropped without an error.
void CollectText(const xmlNode* n, std::string& out, int depth) {
    if (depth > 200) return;
    for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            out += reinterpret_cast<const char*>(c->content);
        else if (c->type == XML_ELEMENT_NODE)
            CollectText(c, out, depth + 1);
    }
}

}  // namespace

// A blank is written only just before the next non-blank, and only when something has already been
// written. So "  a \n b " becomes "a b".
std::string FoldBlanks(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char ch : s) {
        if (IsBlank(static_cast<unsigned char>(ch))) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += ch;
    }
    return out;
}

// The string is kept whole or converted whole, never mixed. In the converted case, bytes A0–FF map
// to the same code point (E9 becomes C3 A9), and 80–9F go through the table, with undefined
// entries becoming FFFD.
std::string ToUtf8(std::string_view s) {
    if (ValidUtf8(s)) return std::string(s);
    std::string out;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD);
        else
            AppendUtf8(out, c);
    }
    return out;
}

bool NormaliseName(std::string_view raw, std::string& out, std::string& why) {
    out.clear();
    if (raw.empty()) {
        why = "an entry has an empty name";
        return false;
    }
    std::string name(raw);
    // Backslashes become separators first, so the checks below treat both separators alike.
    for (char& c : name)
        if (c == '\\') c = '/';
    // The name in error messages is cut to 200 bytes and made valid UTF-8, so a reason stays one
    // readable line.
    const std::string shown = ToUtf8(name.substr(0, 200));
    for (char c : name) {
        // Rejects every byte below 0x20, including zero. FoldBlanks keeps a tab or newline in the
        // name from breaking the reason across lines.
        if (static_cast<unsigned char>(c) < 0x20) {
            why = "the entry name \"" + FoldBlanks(shown) + "\" holds a control character";
            return false;
        }
    }
    if (name[0] == '/') {
        why = "the entry name \"" + shown + "\" is absolute";
        return false;
    }
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
        why = "the entry name \"" + shown + "\" starts with a drive letter";
        return false;
    }
    std::size_t i = 0;
    // The loop runs while i <= size, so the part after the last '/' is also handled. "./a//b/"
    // yields the parts ".", "a", "", "b", "" and becomes "a/b".
    while (i <= name.size()) {
        std::size_t j = name.find('/', i);
        if (j == std::string::npos) j = name.size();
        const std::string part = name.substr(i, j - i);
        if (part == "..") {
            why = "the entry name \"" + shown + "\" holds a \"..\" component";
            return false;
        }
        if (!part.empty() && part != ".") {
            if (part.size() > 255) {
                why = "the entry name \"" + shown + "...\" has a component longer than 255 bytes";
                return false;
            }
            if (!out.empty()) out += '/';
            out += part;
        }
        i = j + 1;
    }
    // A name made only of "." and separators, such as "./", ends up here.
    if (out.empty()) {
        why = "an entry has an empty name";
        return false;
    }
    return true;
}

bool ResolveLink(const std::string& dir, std::string_view href, std::string& path,
                 std::string& fragment) {
    path.clear();
    fragment.clear();
    // Surrounding blanks are dropped and inner runs become one space before anything else is
    // looked at.
    std::string h = FoldBlanks(href);
    const std::size_t hash = h.find('#');
    if (hash != std::string::npos) {
        fragment = h.substr(hash);
        h.resize(hash);
    }
    // The query is cut after the fragment was split off, so a '?' inside the fragment is kept.
    if (const std::size_t q = h.find('?'); q != std::string::npos) h.resize(q);
    // A scheme ("http:", "mailto:", "javascript:") names something outside the book.
    const std::size_t colon = h.find(':');
    // A colon counts as a scheme only when no '/' comes before it. "mailto:x" is refused (find
    // gives npos), but "a/b:c.html" is kept as a path.
    if (colon != std::string::npos && h.find('/') > colon) return false;
    // A link that is only a fragment, such as "#s2", is empty here and gives false. A
    // root-relative link is refused too.
    if (h.empty() || h[0] == '/' || h[0] == '\\') return false;
    // Decoding comes after the scheme and root checks, so an escaped ':' or '/' is not seen by
    // them. For dir "OPS", "ch%201.xhtml?x=1#s2" gives "OPS/ch 1.xhtml" and "#s2".
    std::string decoded = bv::booktext::PercentDecodePath(h);
    for (char& c : decoded)
        if (c == '\\') c = '/';
    return JoinNormal(dir, decoded, path);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsTextPage(const std::string& name) {
    const std::string l = LowerAscii(name);
    for (const char* ext : {".htm", ".html", ".xhtml"}) {
        const std::size_t n = std::strlen(ext);
        // size > n keeps a bare ".html" from counting as a page.
        if (l.size() > n && l.compare(l.size() - n, n, ext) == 0) return true;
    }
    return false;
}

Unpacker::Unpacker(std::string folder, const Limits& limits, uint64_t sourceSize)
    : folder_(std::move(folder)), limits_(limits) {
    // totalLimit_ is the smaller of MaxTotalBytes and size × MaxRatio + RatioAllowance, and the
    // product saturates instead of overflowing. max(…, 1) avoids dividing by a zero ratio. With
    // the defaults, a 1 MiB file allows 216 MiB, while a 20 MiB file would allow 4016 MiB and is
    // capped at 2048.
    const uint64_t relative =
        sourceSize > (UINT64_MAX - limits.RatioAllowance) / std::max<uint64_t>(limits.MaxRatio, 1)
            ? UINT64_MAX
            : sourceSize * limits.MaxRatio + limits.RatioAllowance;
    totalLimit_ = std::min(limits.MaxTotalBytes, relative);
}

bool Unpacker::Admit(const std::string& name, uint64_t declaredSize, std::string& why) const {
    // Refuses once MaxEntries files are already written, so with 100000 the 100001st is the first
    // refused.
    if (written_.size() >= limits_.MaxEntries) {
        why = "the file holds more than " + std::to_string(limits_.MaxEntries) + " entries";
        return false;
    }
    if (declaredSize > limits_.MaxEntryBytes) {
        why = "the entry \"" + name + "\" unpacks to " + std::to_string(declaredSize) +
              " bytes, more than the limit of " + std::to_string(limits_.MaxEntryBytes);
        return false;
    }
    // The room left is computed with min so it cannot wrap below zero. An oversized entry reuses
    // AdmitTotal's message by passing a total that cannot fit.
    if (declaredSize > totalLimit_ - std::min(total_, totalLimit_))
        return AdmitTotal(UINT64_MAX, why);
    return true;
}

bool Unpacker::AdmitTotal(uint64_t total, std::string& why) const {
    if (total <= totalLimit_) return true;
    why = "the entries unpack to more than " + std::to_string(totalLimit_) +
          " bytes in all, too much for a file of this size (a compression bomb?)";
    return false;
}

// name must already have gone through NormaliseName, so it holds no ".." and the path stays under
// folder_. total_ and written_ change only after the whole file is written and closed, so a failed
// entry is not counted.
bool Unpacker::Write(const std::string& name, std::string_view bytes, std::string& why) {
    if (!Admit(name, bytes.size(), why)) return false;
    if (written_.count(name) != 0) {
        why = "the file holds the entry \"" + name + "\" twice";
        return false;
    }
    // Folders are made one level at a time; an existing one must be a real
    // folder (nothing in the page folder is a link, but it is checked anyway).
    std::string path = folder_;
    std::size_t i = 0;
    for (;;) {
        const std::size_t slash = name.find('/', i);
        if (slash == std::string::npos) break;
        path += "/" + name.substr(i, slash - i);
        // EEXIST is accepted because an earlier entry may have made the folder. lstat, which does
        // not follow links, then confirms the path really is a folder.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            why = "cannot create the folder for \"" + name + "\": " + std::strerror(errno);
            return false;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            why = "the entry \"" + name + "\" needs a folder where the file holds a file";
            return false;
        }
        i = slash + 1;
    }
    path += "/" + name.substr(i);
    // O_EXCL fails on anything already at the path, and O_NOFOLLOW refuses a symbolic link as the
    // last part. A duplicate name was already caught above, so EEXIST here means a folder of that
    // name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == EEXIST ? "the entry \"" + name + "\" clashes with a folder of the same name"
                              : "cannot write \"" + name + "\": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried. A zero-byte write is treated as a failure so the loop
        // cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = "cannot write \"" + name + "\": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // A failure reported by close is still a failed write. The partial file stays on disk for the
    // caller to remove with the page folder.
    if (::close(fd) != 0) {
        why = "cannot write \"" + name + "\": " + std::strerror(errno);
        return false;
    }
    total_ += bytes.size();
    written_.insert(name);
    return true;
}

XmlDoc ParseXml(std::string_view bytes, const std::string& name, std::string& why) {
    InstallNoExternalLoader();
    // libxml2 takes the length as an int, so larger inputs are refused before the cast.
    if (bytes.size() > INT_MAX) {
        why = name + " is too large to read";
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        why = "out of memory reading " + name;
        return nullptr;
    }
    // No XML_PARSE_NOENT (entities stay unexpanded), no XML_PARSE_DTDLOAD or
    // DTDATTR, no network; errors are collected instead of printed.
    XmlDoc doc(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                 nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A returned document is still discarded when the context marks it not well-formed. The reason
    // is taken from the context's last error, with its line and folded message.
    if (!doc || !ctxt->wellFormed) {
        const xmlError& e = ctxt->lastError;
        std::string message = e.message ? FoldBlanks(e.message) : std::string("unreadable");
        why =
            name + " is not well-formed XML (line " + std::to_string(e.line) + ": " + message + ")";
        doc.reset();
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

XmlDoc ParseHtml(std::string_view bytes) {
    InstallNoExternalLoader();
    // A charset or encoding named in the first 2048 bytes leaves encoding null so libxml2 follows
    // the file. Otherwise the whole input is checked for UTF-8. HTML_PARSE_RECOVER keeps parsing
    // through broken markup.
    if (bytes.size() > INT_MAX) return nullptr;
    // A charset named in the file wins; otherwise UTF-8 when the bytes are
    // valid UTF-8, else the Windows code page most help files were written in.
    const std::string head = LowerAscii(bytes.substr(0, 2048));
    const char* encoding = nullptr;
    if (head.find("charset") == std::string::npos && head.find("encoding=") == std::string::npos)
        encoding = ValidUtf8(bytes) ? "UTF-8" : "WINDOWS-1252";
    return XmlDoc(htmlReadMemory(
        bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
        HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER));
}

bool IsElement(const xmlNode* n, std::string_view localName) {
    // The name libxml2 stores is without its prefix, and the comparison ignores case, so HTML
    // "TITLE" and XHTML "title" both match.
    return n != nullptr && n->type == XML_ELEMENT_NODE && n->name != nullptr &&
           EqualsNoCase(reinterpret_cast<const char*>(n->name), localName);
}

std::string Attribute(const xmlNode* n, std::string_view localName) {
    if (n == nullptr || n->type != XML_ELEMENT_NODE) return {};
    // The first attribute whose name matches is used, in any namespace. Only text children are
    // joined, so unexpanded entity references add nothing. A missing attribute and an empty one
    // both give "".
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        if (a->name == nullptr || !EqualsNoCase(reinterpret_cast<const char*>(a->name), localName))
            continue;
        std::string value;
        for (const xmlNode* c = a->children; c != nullptr; c = c->next)
            if (c->type == XML_TEXT_NODE && c->content)
                value += reinterpret_cast<const char*>(c->content);
        return value;
    }
    return {};
}

std::string TextOf(const xmlNode* n) {
    if (n == nullptr) return {};
    std::string out;
    CollectText(n, out, 0);
    return FoldBlanks(out);
}

const xmlNode* FindElement(const xmlNode* n, std::string_view localName) {
    // Depth first without recursion: the parsers bound the depth, but a walk
    // with an explicit stack needs no such trust.
    std::vector<const xmlNode*> stack;
    // n itself can match. Document nodes are followed as well, so a whole parsed document cast to
    // a node can be searched.
    if (n != nullptr) stack.push_back(n);
    while (!stack.empty()) {
        const xmlNode* cur = stack.back();
        stack.pop_back();
        if (IsElement(cur, localName)) return cur;
        std::vector<const xmlNode*> kids;
        for (const xmlNode* c = cur->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE || c->type == XML_DOCUMENT_NODE ||
                c->type == XML_HTML_DOCUMENT_NODE)
                kids.push_back(c);
        // Children are pushed in reverse so the first child is popped first, which keeps the walk
        // in document order.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return nullptr;
}

std::string PageTitle(std::string_view bytes) {
    // Only the part before the body is needed for the title.
    std::string_view head = bytes;
    // Only the first MiB is searched for "<body". Without a match the whole input is parsed.
    const std::string lower =
        LowerAscii(bytes.substr(0, std::min<std::size_t>(bytes.size(), 1 << 20)));
    if (const std::size_t body = lower.find("<body"); body != std::string::npos)
        head = bytes.substr(0, body);
    XmlDoc doc = ParseHtml(head);
    if (!doc) return {};
    return TextOf(FindElement(reinterpret_cast<const xmlNode*>(doc.get()), "title"));
}

namespace {

// Shared by every recursive call. count is the number of entries kept in the whole tree so far,
// and unknown is the number of links cleared.
struct BoundState {
    const std::set<std::string>* files = nullptr;
    const Limits* limits = nullptr;
    std::size_t count = 0;
    std::size_t unknown = 0;
    bool tooDeep = false;
    bool tooMany = false;
};

void BoundLevel(std::vector<ContentsEntry>& level, int depth, BoundState& s) {
    std::vector<ContentsEntry> kept;
    for (ContentsEntry& e : level) {
        // Once the count reaches MaxContentsEntries, the rest of this level is dropped. The flag
        // turns into one warning.
        if (s.count >= s.limits->MaxContentsEntries) {
            s.tooMany = true;
            break;
        }
        if (!e.Target.empty()) {
            // Only the page part is looked up, so "a.html#s" is kept when "a.html" was written.
            const std::string page = e.Target.substr(0, e.Target.find('#'));
            if (s.files->count(page) == 0) {
                ++s.unknown;
                e.Target.clear();
            }
        }
        // The top level is depth 0. With MaxContentsDepth 32, entries at depth 31 lose their
        // children, so at most 32 levels remain.
        if (depth + 1 >= s.limits->MaxContentsDepth) {
            if (!e.Children.empty()) s.tooDeep = true;
            e.Children.clear();
        } else {
            BoundLevel(e.Children, depth + 1, s);
        }
        e.Label = FoldBlanks(e.Label);
        // An entry whose link was cleared above and that has no label or children disappears here.
        if (e.Label.empty() && e.Target.empty() && e.Children.empty()) continue;
        // An unlabelled entry shows its target (with fragment), or "(untitled)" when it is only a
        // heading over children.
        if (e.Label.empty()) e.Label = e.Target.empty() ? "(untitled)" : e.Target;
        ++s.count;
        kept.push_back(std::move(e));
    }
    level = std::move(kept);
}

}  // namespace

std::vector<const ContentsEntry*> InDocumentOrder(const std::vector<ContentsEntry>& contents) {
    std::vector<const ContentsEntry*> out;
    std::vector<std::pair<const std::vector<ContentsEntry>*, std::size_t>> walk{{&contents, 0}};
    while (!walk.empty()) {
        // Each stack frame holds a level and the index of its next entry. Each entry is output
        // before its children are pushed, so children come before the next sibling.
        auto& [level, i] = walk.back();
        if (i >= level->size()) {
            walk.pop_back();
            continue;
        }
        // The index must be advanced before emplace_back, because the push can reallocate walk and
        // invalidate level and i.
        const ContentsEntry& e = (*level)[i++];
        // The pointers point into contents and remain valid only while that tree is not changed.
        out.push_back(&e);
        if (!e.Children.empty()) walk.emplace_back(&e.Children, 0);
    }
    return out;
}

void BoundContents(ImportedBook& book, const Limits& limits) {
    // Links are checked against book.Files, so the files must be recorded before this is called.
    std::set<std::string> files(book.Files.begin(), book.Files.end());
    BoundState s;
    s.files = &files;
    s.limits = &limits;
    BoundLevel(book.Contents, 0, s);
    if (s.unknown > 0)
        book.Warnings.push_back("the contents link " + std::to_string(s.unknown) +
                                " time(s) to pages the file does not hold; those entries keep "
                                "their label without a link");
    if (s.tooDeep)
        book.Warnings.push_back("the contents nest deeper than " +
                                std::to_string(limits.MaxContentsDepth) +
                                " levels; the deeper entries are left out");
    if (s.tooMany)
        book.Warnings.push_back("the contents hold more than " +
                                std::to_string(limits.MaxContentsEntries) +
                                " entries; the rest are left out");
}

}  // namespace bv::import::detail
