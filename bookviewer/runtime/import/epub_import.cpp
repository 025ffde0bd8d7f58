// EPUB: a zip file with META-INF/container.xml naming the package document
// (OPF), which lists the metadata, the files (manifest), the reading order
// (spine) and the table of contents (an EPUB 3 navigation document or an
// EPUB 2 NCX file).

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <map>
#include <set>

#include "bookviewer/runtime/import/import.h"
#include "bookviewer/runtime/import/import_util.h"

namespace bv::import {

namespace {

using namespace detail;

// Size cap for each XML document read whole: 16 << 20 is 16,777,216 bytes, used for the container,
// the package document, the navigation document and the NCX.
constexpr uint64_t kMaxXmlBytes = 16ull << 20;  // container, package, navigation, NCX

// zip_discard closes the archive without writing anything back, which fits an archive opened with
// ZIP_RDONLY.
struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Where a file entry sits in the archive and the uncompressed size that zip_stat_index declared
// for it.
struct Entry {
    zip_uint64_t Index = 0;
    uint64_t Size = 0;
};

// One reader per import: Run calls Open, ReadPackage and Unpack in that order, each needing the
// state the one before it filled in, then builds the contents and titles into book_.
class EpubReader {
  public:
    // The book is held by reference, so the caller's ImportedBook must outlive the reader.
    EpubReader(const std::string& path, const std::string& folder, const Limits& limits,
               ImportedBook& book)
        : path_(path), folder_(folder), limits_(limits), book_(book) {}

    bool Run(std::string& error);

  private:
    bool Open(std::string& error);
    bool Read(const std::string& name, uint64_t limit, std::string& bytes, std::string& error);
    bool ReadPackage(std::string& error);
    bool Unpack(std::string& error);
    void ReadContents();
    bool ReadNav(const std::string& name, bool lenient);
    bool ReadNcx(const std::string& name);
    void NavList(const xmlNode* list, const std::string& dir, int depth,
                 std::vector<ContentsEntry>& out);
    void NcxPoints(const xmlNode* parent, const std::string& dir, int depth,
                   std::vector<ContentsEntry>& out);
    void Titles();

    std::string path_, folder_;
    Limits limits_;
    ImportedBook& book_;
    // Null until Open succeeds; Read uses it, so no entry can be read before Open.
    std::unique_ptr<zip_t, ZipClose> zip_;
    // Archive size from stat, handed to the Unpacker.
    uint64_t fileSize_ = 0;
    // Holds file entries only; folder entries are checked in Open but never stored.
    std::map<std::string, Entry> entries_;  // normalised name -> entry
    std::string opf_;                       // the package document's name
    // Empty when the package document names no such file; ReadContents then skips that source.
    std::string navName_, ncxName_;
    // Spine paths in reading order, each path at most once.
    std::vector<std::string> spine_;
    // Counts entries across the whole recursion of NavList or NcxPoints, so the MaxContentsEntries
    // cap covers every level together; ReadContents resets it before each attempt.
    std::size_t contentsCount_ = 0;
};

bool EpubReader::Open(std::string& error) {
    struct stat st {};
    // Anything that is not a regular file, such as a folder or a missing path, is refused before
    // libzip sees it.
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot read " + path_;
        return false;
    }
    fileSize_ = static_cast<uint64_t>(st.st_size);
    int code = 0;
    // On failure libzip leaves its error code in code, which is turned into a readable message
    // below.
    zip_.reset(zip_open(path_.c_str(), ZIP_RDONLY, &code));
    if (!zip_) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = path_ + " is not a readable zip file (" + zip_error_strerror(&ze) + ")";
        zip_error_fini(&ze);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(zip_.get(), 0);
    // A negative count is libzip's failure signal and is reported the same way as too many
    // entries.
    if (count < 0 || static_cast<uint64_t>(count) > limits_.MaxEntries) {
        error = path_ + " holds more than " + std::to_string(limits_.MaxEntries) + " entries";
        return false;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t zs;
        zip_stat_init(&zs);
        if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(i), 0, &zs) != 0 ||
            !(zs.valid & ZIP_STAT_NAME) || !(zs.valid & ZIP_STAT_SIZE)) {
            error = path_ + ": entry " + std::to_string(i) + " cannot be read";
            return false;
        }
        const std::string raw = zs.name;
        // A trailing slash or backslash marks a folder entry.
        if (!raw.empty() && (raw.back() == '/' || raw.back() == '\\')) {
            // A folder entry: only its name is checked.
            std::string n, why;
            // A name made only of slashes, such as "/", is skipped without normalising; any other
            // folder name that fails normalisation fails the whole import.
            if (raw.find_first_not_of("/\\") != std::string::npos && !NormaliseName(raw, n, why)) {
                error = path_ + ": " + why;
                return false;
            }
            continue;
        }
        std::string name, why;
        if (!NormaliseName(raw, name, why)) {
            error = path_ + ": " + why;
            return false;
        }
        // Duplicates are detected after normalisation, so two different raw names that normalise
        // to the same key are refused.
        if (!entries_.emplace(name, Entry{static_cast<zip_uint64_t>(i), zs.size}).second) {
            error = path_ + ": the entry \"" + name + "\" appears twice";
            return false;
        }
    }
    return true;
}

// Reads one entry whole, refusing more than limit bytes (the declared size is
// not trusted: reading stops one byte past it).
bool EpubReader::Read(const std::string& name, uint64_t limit, std::string& bytes,
                      std::string& error) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) {
        error = path_ + ": " + name + " is missing";
        return false;
    }
    // The declared size is checked first, so an oversized entry is refused without decompressing
    // anything.
    if (it->second.Size > limit) {
        error = path_ + ": the entry \"" + name + "\" unpacks to " +
                std::to_string(it->second.Size) + " bytes, more than the limit of " +
                std::to_string(limit);
        return false;
    }
    zip_file_t* f = zip_fopen_index(zip_.get(), it->second.Index, 0);
    if (f == nullptr) {
        error = path_ + ": the entry \"" + name + "\" cannot be read (" + zip_strerror(zip_.get()) +
                ")";
        return false;
    }
    // The buffer is sized to the declared size; the probe below catches an entry that holds more.
    bytes.assign(static_cast<std::size_t>(it->second.Size), '\0');
    uint64_t got = 0;
    bool ok = true;
    // zip_fread may return fewer bytes than asked, so it loops; zero or a negative count before
    // the declared size is reached marks the entry damaged.
    while (got < it->second.Size) {
        const zip_int64_t n = zip_fread(f, bytes.data() + got, it->second.Size - got);
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<uint64_t>(n);
    }
    char extra = 0;
    if (ok && zip_fread(f, &extra, 1) != 0) ok = false;  // more data than declared, or an error
    if (!ok)
        error = path_ + ": the entry \"" + name + "\" is damaged (" + zip_file_strerror(f) + ")";
    // Closed on the success and failure paths alike once opened.
    zip_fclose(f);
    return ok;
}

bool EpubReader::ReadPackage(std::string& error) {
    std::string bytes, why;
    // Checked separately so that a zip without a container gets the "not an EPUB" message rather
    // than the generic missing-entry one.
    if (entries_.count("META-INF/container.xml") == 0) {
        error = path_ + " has no META-INF/container.xml: it is not an EPUB book";
        return false;
    }
    if (!Read("META-INF/container.xml", kMaxXmlBytes, bytes, error)) return false;
    XmlDoc container = ParseXml(bytes, "META-INF/container.xml", why);
    if (!container) {
        error = path_ + ": " + why;
        return false;
    }
    // Only one rootfile element is used, even if the container lists several.
    const xmlNode* rootfile = FindElement(reinterpret_cast<xmlNode*>(container.get()), "rootfile");
    std::string fragment;
    // The full-path is resolved from the archive root, and any fragment is dropped.
    if (rootfile == nullptr || !ResolveLink("", Attribute(rootfile, "full-path"), opf_, fragment)) {
        error = path_ + ": META-INF/container.xml names no usable package document";
        return false;
    }
    if (entries_.count(opf_) == 0) {
        error = path_ + ": the package document " + opf_ + " is missing";
        return false;
    }
    if (!Read(opf_, kMaxXmlBytes, bytes, error)) return false;
    XmlDoc opf = ParseXml(bytes, opf_, why);
    if (!opf) {
        error = path_ + ": " + why;
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(opf.get());
    if (!IsElement(root, "package")) {
        error = path_ + ": " + opf_ + " is not a package document";
        return false;
    }
    // Manifest hrefs are resolved relative to the package document's folder.
    const std::string dir = FolderOf(opf_);

    if (const xmlNode* meta = FindElement(root, "metadata")) {
        std::vector<std::string> creators;
        for (const xmlNode* c = meta->children; c != nullptr; c = c->next) {
            // Only the first title and the first language are kept; book_ was reset in Run, so
            // these start empty. Every non-empty creator is kept, so creators "A" and "B" give the
            // author "A, B".
            if (IsElement(c, "title") && book_.Title.empty()) book_.Title = TextOf(c);
            if (IsElement(c, "creator") && !TextOf(c).empty()) creators.push_back(TextOf(c));
            if (IsElement(c, "language") && book_.Language.empty()) book_.Language = TextOf(c);
        }
        for (const std::string& c : creators)
            book_.Author += (book_.Author.empty() ? "" : ", ") + c;
    }

    std::map<std::string, std::string> idToPath;
    if (const xmlNode* manifest = FindElement(root, "manifest")) {
        for (const xmlNode* c = manifest->children; c != nullptr; c = c->next) {
            if (!IsElement(c, "item")) continue;
            std::string p;
            // An href that fails to resolve is fatal when it holds ".." or starts with "/", for
            // example "../x.html"; any other failure counts as remote and is skipped.
            if (!ResolveLink(dir, Attribute(c, "href"), p, fragment)) {
                const std::string href = Attribute(c, "href");
                if (href.find("..") != std::string::npos || (!href.empty() && href[0] == '/')) {
                    error = path_ + ": " + opf_ + " lists a file outside the book: \"" +
                            ToUtf8(href.substr(0, 200)) + "\"";
                    return false;
                }
                continue;  // a remote resource: not part of the book
            }
            // When two items share an id, the later one wins; an item with no id is stored under
            // the empty key.
            idToPath[Attribute(c, "id")] = p;
            // Padding with spaces makes the search match whole tokens: "scripted nav" becomes "
            // scripted nav ", which contains " nav ", while "navigation" would not match.
            const std::string props = " " + Attribute(c, "properties") + " ";
            if (props.find(" nav ") != std::string::npos && navName_.empty()) navName_ = p;
            if (Attribute(c, "media-type") == "application/x-dtbncx+xml" && ncxName_.empty())
                ncxName_ = p;
        }
    }
    if (const xmlNode* spine = FindElement(root, "spine")) {
        const std::string toc = Attribute(spine, "toc");
        // The spine's toc attribute overrides an NCX chosen by media type, but only when it names
        // a known manifest id.
        if (!toc.empty() && idToPath.count(toc)) ncxName_ = idToPath[toc];
        std::set<std::string> seen;
        for (const xmlNode* c = spine->children; c != nullptr; c = c->next) {
            if (!IsElement(c, "itemref")) continue;
            const auto it = idToPath.find(Attribute(c, "idref"));
            if (it == idToPath.end()) {
                book_.Warnings.push_back("the spine names the unknown item \"" +
                                         Attribute(c, "idref") + "\"");
                continue;
            }
            // An item repeated in the spine keeps only its first position.
            if (seen.insert(it->second).second) spine_.push_back(it->second);
        }
    }
    return true;
}

bool EpubReader::Unpack(std::string& error) {
    Unpacker out(folder_, limits_, fileSize_);
    // Every size is checked before anything is written, so that a bomb is
    // refused at once rather than after gigabytes.
    uint64_t total = 0;
    std::vector<std::string> names;
    for (const auto& [name, e] : entries_) {
        // The mimetype file, everything under META-INF/ and the package document are not
        // extracted.
        if (name == "mimetype" || name.rfind("META-INF/", 0) == 0 || name == opf_) continue;
        std::string why;
        // The running total includes this entry, so AdmitTotal refuses the first entry that pushes
        // the sum past its limit.
        total += e.Size;
        if (!out.Admit(name, e.Size, why) || !out.AdmitTotal(total, why)) {
            error = path_ + ": " + why;
            return false;
        }
        names.push_back(name);
    }
    for (const std::string& name : names) {
        std::string bytes, why;
        // Read enforces the per-entry limit again on the actual bytes, because the declared sizes
        // admitted above are not trusted.
        if (!Read(name, out.PerEntryLimit(), bytes, error)) return false;
        if (!out.Write(name, bytes, why)) {
            error = path_ + ": " + why;
            return false;
        }
    }
    book_.Files.assign(out.Written().begin(), out.Written().end());
    for (const std::string& f : book_.Files)
        if (IsTextPage(f)) book_.TextPages.push_back(f);
    // Only spine pages that were actually written enter the reading order; a spine path naming a
    // skipped or absent entry gives a warning instead.
    for (const std::string& s : spine_) {
        if (out.Written().count(s))
            book_.PageOrder.push_back(s);
        else
            book_.Warnings.push_back("the spine names " + s + ", which the file does not hold");
    }
    return true;
}

void EpubReader::NavList(const xmlNode* list, const std::string& dir, int depth,
                         std::vector<ContentsEntry>& out) {
    // Levels at or beyond MaxContentsDepth are dropped whole, children included.
    if (depth >= limits_.MaxContentsDepth) return;
    for (const xmlNode* li = list->children; li != nullptr; li = li->next) {
        if (!IsElement(li, "li")) continue;
        // When the shared count passes the cap, this entry and everything after it at this level
        // are dropped.
        if (++contentsCount_ > limits_.MaxContentsEntries) return;
        ContentsEntry e;
        for (const xmlNode* c = li->children; c != nullptr; c = c->next) {
            // The first a or span supplies the label; a span has no target, and an a whose href
            // does not resolve keeps an empty target.
            if ((IsElement(c, "a") || IsElement(c, "span")) && e.Label.empty()) {
                e.Label = TextOf(c);
                std::string p, frag;
                if (IsElement(c, "a") && ResolveLink(dir, Attribute(c, "href"), p, frag))
                    e.Target = p + frag;
            } else if (IsElement(c, "ol") || IsElement(c, "ul")) {
                // Every nested list inside one li appends to the same Children.
                NavList(c, dir, depth + 1, e.Children);
            }
        }
        out.push_back(std::move(e));
    }
}

bool EpubReader::ReadNav(const std::string& name, bool lenient) {
    std::string bytes, error, why;
    // Failures here become warnings, because a missing table of contents does not stop the import.
    if (!Read(name, kMaxXmlBytes, bytes, error)) {
        book_.Warnings.push_back(error);
        return false;
    }
    XmlDoc doc = ParseXml(bytes, name, why);
    if (!doc) {
        // A strict parse failure is reported only on the strict attempt; the lenient retry falls
        // back to the HTML parser without warning.
        if (!lenient) {
            book_.Warnings.push_back(why);
            return false;
        }
        doc = ParseHtml(bytes);
        if (!doc) return false;
    }
    // The <nav> whose epub:type is "toc", else the first <nav>.
    const xmlNode* nav = nullptr;
    // Depth-first search with an explicit stack; children are pushed last to first so they pop in
    // document order, and a nav's own children are never searched.
    std::vector<const xmlNode*> stack{reinterpret_cast<const xmlNode*>(doc.get())};
    while (!stack.empty()) {
        const xmlNode* n = stack.back();
        stack.pop_back();
        if (IsElement(n, "nav")) {
            const std::string type = " " + Attribute(n, "type") + " ";
            if (type.find(" toc ") != std::string::npos) {
                nav = n;
                break;
            }
            if (nav == nullptr) nav = n;
            continue;
        }
        for (const xmlNode* c = n->last; c != nullptr; c = c->prev)
            if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
    }
    if (nav == nullptr) return false;
    // An ordered list is preferred to an unordered one.
    const xmlNode* list = FindElement(nav, "ol");
    if (list == nullptr) list = FindElement(nav, "ul");
    if (list == nullptr) return false;
    NavList(list, FolderOf(name), 0, book_.Contents);
    // A navigation list with no usable entries counts as failure, so ReadContents moves on to the
    // next source.
    return !book_.Contents.empty();
}

void EpubReader::NcxPoints(const xmlNode* parent, const std::string& dir, int depth,
                           std::vector<ContentsEntry>& out) {
    if (depth >= limits_.MaxContentsDepth) return;
    for (const xmlNode* p = parent->children; p != nullptr; p = p->next) {
        if (!IsElement(p, "navPoint")) continue;
        if (++contentsCount_ > limits_.MaxContentsEntries) return;
        ContentsEntry e;
        for (const xmlNode* c = p->children; c != nullptr; c = c->next) {
            // If a point has several navLabel children, the last one wins.
            if (IsElement(c, "navLabel")) e.Label = TextOf(c);
            if (IsElement(c, "content")) {
                std::string path, frag;
                if (ResolveLink(dir, Attribute(c, "src"), path, frag)) e.Target = path + frag;
            }
        }
        // Nested navPoints sit directly inside their parent point, so the point itself is searched
        // one level deeper.
        NcxPoints(p, dir, depth + 1, e.Children);
        out.push_back(std::move(e));
    }
}

bool EpubReader::ReadNcx(const std::string& name) {
    std::string bytes, error, why;
    if (!Read(name, kMaxXmlBytes, bytes, error)) {
        book_.Warnings.push_back(error);
        return false;
    }
    XmlDoc doc = ParseXml(bytes, name, why);
    if (!doc) {
        book_.Warnings.push_back(why);
        return false;
    }
    const xmlNode* map = FindElement(xmlDocGetRootElement(doc.get()), "navMap");
    if (map == nullptr) return false;
    NcxPoints(map, FolderOf(name), 0, book_.Contents);
    return !book_.Contents.empty();
}

void EpubReader::ReadContents() {
    // The navigation document, else the NCX, else the navigation document read
    // leniently as HTML (when it is not well-formed XML), else the spine.
    const bool hasNav = !navName_.empty() && entries_.count(navName_);
    const bool hasNcx = !ncxName_.empty() && entries_.count(ncxName_);
    // Clearing before and after each attempt keeps a half-built list from a failed source from
    // leaking into the next attempt or the fallback.
    auto attempt = [&](auto&& read) {
        book_.Contents.clear();
        contentsCount_ = 0;
        if (read()) return true;
        book_.Contents.clear();
        return false;
    };
    if (hasNav && attempt([&] { return ReadNav(navName_, false); })) return;
    if (hasNcx && attempt([&] { return ReadNcx(ncxName_); })) return;
    if (hasNav && attempt([&] { return ReadNav(navName_, true); })) return;
    // No usable table of contents: the reading order stands in for it.
    book_.Warnings.push_back("the book has no usable table of contents; the reading order is used");
    // Fallback entries carry an empty label and the page as target; Run fills in the labels from
    // PageTitles.
    for (const std::string& p : book_.PageOrder)
        book_.Contents.push_back(ContentsEntry{"", p, {}});
}

// Titles for the lists: the first contents label that links to the page,
// else the page's own <title>, else its name.
void EpubReader::Titles() {
    // The first label in document order wins for each page, and a label that merely repeats its
    // target is ignored.
    for (const ContentsEntry* e : InDocumentOrder(book_.Contents)) {
        const std::string page = e->Target.substr(0, e->Target.find('#'));
        if (!page.empty() && !e->Label.empty() && e->Label != e->Target &&
            !book_.PageTitles.count(page))
            book_.PageTitles[page] = e->Label;
    }
    for (const std::string& p : book_.TextPages) {
        if (book_.PageTitles.count(p)) continue;
        std::string bytes, error;
        std::string title;
        // The page is read from the archive again; if it cannot be read or has no title, its name
        // is used, so "text/ch1.xhtml" titles itself.
        if (Read(p, limits_.MaxEntryBytes, bytes, error)) title = PageTitle(bytes);
        book_.PageTitles[p] = title.empty() ? p : title;
    }
}

bool EpubReader::Run(std::string& error) {
    // The book is reset first, so nothing from an earlier import carries over; on a false return
    // it may still hold what the steps before the failure gathered.
    book_ = ImportedBook{};
    book_.Format = "EPUB";
    if (!Open(error) || !ReadPackage(error) || !Unpack(error)) return false;
    ReadContents();
    // Bounding runs before Titles, so only entries that survive it supply page titles.
    BoundContents(book_, limits_);
    Titles();
    // Entries without a label (from the reading order) take the page's title.
    std::vector<std::vector<ContentsEntry>*> stack{&book_.Contents};
    while (!stack.empty()) {
        auto* level = stack.back();
        stack.pop_back();
        for (ContentsEntry& e : *level) {
            const std::string page = e.Target.substr(0, e.Target.find('#'));
            if ((e.Label.empty() || e.Label == e.Target) && book_.PageTitles.count(page))
                e.Label = book_.PageTitles[page];
            stack.push_back(&e.Children);
        }
    }
    // StartPage stays empty when no spine page was written.
    if (!book_.PageOrder.empty()) book_.StartPage = book_.PageOrder.front();
    return true;
}

}  // namespace

// A fresh reader is built for each call, so no state is shared between imports.
bool ImportEpub(const std::string& path, const std::string& pageFolder, const Limits& limits,
                ImportedBook& book, std::string& error) {
    EpubReader reader(path, pageFolder, limits, book);
    return reader.Run(error);
}

}  // namespace bv::import
