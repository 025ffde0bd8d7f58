#pragma once
// Pieces the importers share: entry names checked and normalised, links
// resolved against a page's folder, files written under the page folder within
// the size bounds, XML and HTML read safely, and the contents tree bounded.

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/import/import.h"

namespace bv::import::detail {

// An entry name made a relative path with '/' separators ("." and empty
// components dropped, backslashes taken as separators). False with the reason
// for an empty or absolute name, a drive letter, a ".." component, a zero byte
// or another control character.
bool NormaliseName(std::string_view raw, std::string& out, std::string& why);

// A link found in a page or a contents file, taken from the folder dir (""
// for the top): the path under the page folder it names (percent escapes
// decoded) and its "#fragment" (with the '#', or ""). False for links to other
// sites or schemes, empty paths, and paths that climb out of the page folder.
bool ResolveLink(const std::string& dir, std::string_view href, std::string& path,
                 std::string& fragment);

// The folder part of a relative path ("a/b/c.html" -> "a/b", "c.html" -> "").
std::string FolderOf(const std::string& path);

// True for names of pages with text: .htm, .html, .xhtml (any case).
bool IsTextPage(const std::string& name);

// Writes files under the page folder while keeping the size bounds.
class Unpacker {
  public:
    Unpacker(std::string folder, const Limits& limits, uint64_t sourceSize);
    // Checks that a file of declared size may still be unpacked; false with why.
    bool Admit(const std::string& name, uint64_t declaredSize, std::string& why) const;
    // Checks that files of this many bytes in all may be unpacked; false with why.
    bool AdmitTotal(uint64_t total, std::string& why) const;
    // Writes bytes as name (already normalised). Fails for a name taken twice,
    // a file where a folder is needed, or a size past the bounds.
    bool Write(const std::string& name, std::string_view bytes, std::string& why);
    const std::set<std::string>& Written() const { return written_; }
    uint64_t PerEntryLimit() const { return limits_.MaxEntryBytes; }

  private:
    std::string folder_;
    Limits limits_;
    uint64_t totalLimit_ = 0;
    uint64_t total_ = 0;
    std::set<std::string> written_;
};

struct XmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses XML without network access, entity substitution or DTD loading.
// Null with "NAME is not well-formed XML (line N: message)" in why.
XmlDoc ParseXml(std::string_view bytes, const std::string& name, std::string& why);

// Parses HTML leniently (for CHM contents files and page titles), without
// network access. Null only when nothing could be read.
XmlDoc ParseHtml(std::string_view bytes);

// The element's name without namespace prefix, compared case-insensitively.
bool IsElement(const xmlNode* n, std::string_view localName);

// An attribute by local name (any namespace), "" when missing.
std::string Attribute(const xmlNode* n, std::string_view localName);

// The text below a node with blanks folded (entity references are not
// followed; the parser decodes character references and the predefined ones).
std::string TextOf(const xmlNode* n);

// The first element below n (depth first) with the local name, or null.
const xmlNode* FindElement(const xmlNode* n, std::string_view localName);

// The text of the page's <title>, blanks folded; "" when none.
std::string PageTitle(std::string_view bytes);

// Removes links to pages that are not in the book (keeping the label), drops
// entries with neither label nor children, and stops at the depth and size
// bounds (with a warning in book.Warnings).
void BoundContents(ImportedBook& book, const Limits& limits);

// Every entry of the contents tree in document order (depth first).
std::vector<const ContentsEntry*> InDocumentOrder(const std::vector<ContentsEntry>& contents);

// Blanks folded: runs of white space become one blank, none at the ends.
std::string FoldBlanks(std::string_view s);

// Text that is valid UTF-8 as it is; anything else taken as Windows-1252.
std::string ToUtf8(std::string_view s);

}  // namespace bv::import::detail
