/*
 * Checks the first four bytes of a book file to route it to the EPUB or CHM importer, and renders
 * an imported contents tree as a standalone HTML page. ContentsPage finds the folder of the page
 * it is written for. WriteLevel then walks the tree recursively and emits nested lists, with each
 * link rewritten by LinkFrom relative to that folder. Every label, title and link placed in the
 * page goes through EscapeMarkup.
 */
#include "bookviewer/runtime/import/import.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "bookviewer/runtime/booktext/titles.h"
#include "bookviewer/runtime/import/import_util.h"

namespace bv::import {

using booktext::EscapeMarkup;

namespace {

// A path under the page folder as a link from a page in folder from: "../"
// for each level of from, and the bytes a URL cannot hold as they are escaped.
std::string LinkFrom(const std::string& from, const std::string& target) {
    // from is a folder, not a page, so "../" is added once plus once per '/'. For from "a/b" and
    // target "OPS/x y.html#s" the result is "../../OPS/x%20y.html#s".
    std::string out;
    if (!from.empty()) {
        out += "../";
        for (char c : from)
            if (c == '/') out += "../";
    }
    // Only the part before '#' is escaped, and the fragment is appended unchanged at the end.
    // Without a '#', substr(0, npos) takes the whole target.
    const std::size_t hash = target.find('#');
    const std::string path = target.substr(0, hash);
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        // Spaces, control bytes, DEL and characters that have a meaning in a URL are escaped as
        // two hex digits; a space (0x20) becomes "%20". Bytes of 0x80 and above pass through, so
        // UTF-8 names stay readable.
        if (c <= 0x20 || c == '%' || c == '#' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '\\' || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (hash != std::string::npos) out += target.substr(hash);
    return out;
}

// depth sets the indent at two spaces per level. Each nesting level costs one recursive call.
void WriteLevel(const std::vector<ContentsEntry>& level, const std::string& from, int depth,
                std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + "<ul>\n";
    for (const ContentsEntry& e : level) {
        out += indent + "<li>";
        if (e.Target.empty())
            out += "<span>" + EscapeMarkup(e.Label) + "</span>";
        else
            out +=
                "<a href=\"" + EscapeMarkup(LinkFrom(from, e.Target)) + "\">" + EscapeMarkup(e.Label) + "</a>";
        if (!e.Children.empty()) {
            out += "\n";
            WriteLevel(e.Children, from, depth + 1, out);
            // The child list ends with a newline, so the closing tag is indented to line up with
            // its "<li>".
            out += indent;
        }
        out += "</li>\n";
    }
    out += indent + "</ul>\n";
}

}  // namespace

// The file is opened in binary mode and only four bytes are read. A file shorter than that fails
// both checks and gets the error message.
std::string DetectFormat(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return "";
    }
    char head[4] = {};
    in.read(head, 4);
    if (in.gcount() == 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) return "EPUB";
    if (in.gcount() == 4 && std::memcmp(head, "ITSF", 4) == 0) return "CHM";
    error = path + " is neither an EPUB book (a zip file) nor a CHM help file";
    return "";
}

bool ImportFile(const std::string& path, const std::string& pageFolder, const Limits& limits,
                ImportedBook& book, std::string& error) {
    // On failure DetectFormat has already put the reason in error, and "" matches neither branch.
    const std::string format = DetectFormat(path, error);
    if (format == "EPUB") return ImportEpub(path, pageFolder, limits, book, error);
    if (format == "CHM") return ImportChm(path, pageFolder, limits, book, error);
    return false;
}

std::string ContentsPage(const ImportedBook& book, const std::string& pageName) {
    // For pageName "toc/index.html" the folder is "toc", so every link gets one "../". A page at
    // the top gets none.
    const std::string from = detail::FolderOf(pageName);
    const std::string title = book.Title.empty() ? std::string("Contents") : book.Title;
    std::string out = "<!DOCTYPE html>\n<html";
    if (!book.Language.empty()) out += " lang=\"" + EscapeMarkup(book.Language) + "\"";
    out += ">\n<head><meta charset=\"utf-8\"><title>" + EscapeMarkup(title) +
           "</title></head>\n<body>\n<h1>" + EscapeMarkup(title) + "</h1>\n";
    if (!book.Author.empty()) out += "<p class=\"author\">" + EscapeMarkup(book.Author) + "</p>\n";
    out += "<h2>Contents</h2>\n";
    if (book.Contents.empty())
        out += "<p>This book has no table of contents.</p>\n";
    else
        WriteLevel(book.Contents, from, 0, out);
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace bv::import
