#include "synonyms/html_text.h"

#include <gumbo.h>

#include <string>
#include <vector>

namespace vm::synonyms {

namespace {

// Elements whose content a browser does not render as body text.
bool IsHidden(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_VIDEO:
            return true;
        default:
            return false;
    }
}

// Line breaks a block element asks for before and after itself (0: inline).
int BlockBreaks(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_P:
            return 2;
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_LEGEND:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_HTML:
            return 1;
        default:
            return 0;
    }
}

// Collects rendered text with pending line breaks, the way a browser joins
// blocks: breaks asked for at one place merge (the largest count wins), and
// there are none at the very start or end.
class TextSink {
  public:
    void Text(const std::string& s, bool preformatted) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // A no-break space reads as a space in the body text.
            if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
                Char(' ', true);
                ++i;
                continue;
            }
            if (preformatted) {
                if (c == '\r') continue;
                if (c == '\n')
                    HardBreak();
                else
                    Char(static_cast<char>(c), true);
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                spacePending_ = true;
            } else {
                Char(static_cast<char>(c), false);
            }
        }
    }
    void Break(int n) {
        if (n > breaks_) breaks_ = n;
        spacePending_ = false;
    }
    void HardBreak() {
        FlushBreaks();
        lines_.push_back(std::move(line_));
        line_.clear();
        started_ = true;
        spacePending_ = false;
    }
    void CellGap() {
        if (!line_.empty()) spacePending_ = true;
    }
    std::string Finish() {
        lines_.push_back(std::move(line_));
        // Trailing blanks of a line are not part of the rendered text.
        std::string out;
        std::size_t last = lines_.size();
        while (last > 0 && Trimmed(lines_[last - 1]).empty())
            --last;
        for (std::size_t i = 0; i < last; ++i) {
            if (i > 0) out += "\r\n";
            out += Trimmed(lines_[i]);
        }
        return out;
    }

  private:
    static std::string Trimmed(const std::string& s) {
        std::size_t e = s.size();
        while (e > 0 && s[e - 1] == ' ')
            --e;
        return s.substr(0, e);
    }
    void FlushBreaks() {
        if (breaks_ > 0 && started_) {
            for (int k = 0; k < breaks_; ++k) {
                lines_.push_back(std::move(line_));
                line_.clear();
            }
        }
        breaks_ = 0;
    }
    void Char(char c, bool literal) {
        FlushBreaks();
        (void)literal;
        if (spacePending_ && !line_.empty()) line_ += ' ';
        spacePending_ = false;
        line_ += c;
        started_ = true;
    }

    std::vector<std::string> lines_;
    std::string line_;
    int breaks_ = 0;
    bool spacePending_ = false;
    bool started_ = false;
};

// What a node adds before and after its children.
struct Frame {
    const GumboNode* node;
    unsigned int next;  // the next child to visit
    bool pre;           // inside preformatted text
    int breaks;         // line breaks asked for around the node
    bool cell;          // a table cell (a gap on either side)
};

// Walks the tree with an explicit stack, so a deeply nested page cannot
// exhaust the call stack.
void Walk(const GumboNode* root, TextSink& sink) {
    std::vector<Frame> stack;
    auto enter = [&](const GumboNode* node, bool pre) {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
            node->type == GUMBO_NODE_WHITESPACE) {
            sink.Text(node->v.text.text, pre);
            return;
        }
        if (node->type == GUMBO_NODE_DOCUMENT) {
            stack.push_back({node, 0, pre, 0, false});
            return;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
        const GumboTag tag = node->v.element.tag;
        if (IsHidden(tag)) return;
        if (tag == GUMBO_TAG_BR) {
            sink.HardBreak();
            return;
        }
        const bool cell = tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH;
        if (cell) sink.CellGap();
        const int breaks = BlockBreaks(tag);
        if (breaks > 0) sink.Break(breaks);
        const bool childPre = pre || tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING ||
                              tag == GUMBO_TAG_PLAINTEXT || tag == GUMBO_TAG_XMP;
        stack.push_back({node, 0, childPre, breaks, cell});
    };
    enter(root, false);
    while (!stack.empty()) {
        Frame& f = stack.back();
        const GumboVector& children = f.node->type == GUMBO_NODE_DOCUMENT
                                          ? f.node->v.document.children
                                          : f.node->v.element.children;
        if (f.next < children.length) {
            const auto* child = static_cast<const GumboNode*>(children.data[f.next++]);
            enter(child, f.pre);  // may grow the stack: f is not used after this
            continue;
        }
        if (f.breaks > 0) sink.Break(f.breaks);
        if (f.cell) sink.CellGap();
        stack.pop_back();
    }
}

}  // namespace

std::size_t HtmlStartTags(std::string_view html) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < html.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(html[i + 1]);
        if (html[i] == '<' && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) ++n;
    }
    return n;
}

std::string HtmlBodyText(std::string_view html) {
    if (HtmlStartTags(html) > kMaxHtmlStartTags) return {};
    // Parse errors are not used; recording them costs time and memory that
    // grow with the square of the nesting depth.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* out = gumbo_parse_with_options(&options, html.data(), html.size());
    TextSink sink;
    Walk(out->document, sink);
    gumbo_destroy_output(&options, out);
    return sink.Finish();
}

}  // namespace vm::synonyms
