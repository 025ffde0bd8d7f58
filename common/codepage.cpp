/*
 * Keeps one process-wide code page name and converts text between UTF-8 and that code page through
 * iconv. ActiveRef holds the name: on first use it comes from VERBAMILL_CODEPAGE, and SetActive
 * can replace it later. ToAnsi and FromAnsi return their input unchanged while the name is UTF-8,
 * and otherwise call Convert.
 */
#include "common/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/text.h"

namespace vm::codepage {
namespace {

bool IsUtf8Name(const std::string& n) {
    std::string u = text::ToUpper(n);
    // The check ignores case, and an empty name counts as UTF-8, so an unset variable means UTF-8.
    return u.empty() || u == "UTF-8" || u == "UTF8";
}

std::string& ActiveRef() {
    static std::string active = [] {
        const char* env = std::getenv("VERBAMILL_CODEPAGE");
        std::string n = env ? env : "";
        if (IsUtf8Name(n)) return std::string("UTF-8");
        // A name is accepted only if iconv can open a converter from it. An unknown name falls
        // back to UTF-8 without any message.
        iconv_t cd = iconv_open("UTF-8", n.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) return std::string("UTF-8");
        iconv_close(cd);
        return n;
    }();
    return active;
}

// Converts with iconv; bytes that cannot be converted become '?' (one per input unit).
std::string Convert(std::string_view in, const std::string& to, const std::string& from,
                    bool fromUtf8) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    // If no converter can be opened, the bytes pass through unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    std::vector<char> buf(4096);
    std::size_t pos = 0;
    while (pos < in.size()) {
        char* inp = const_cast<char*>(in.data() + pos);
        std::size_t inLeft = in.size() - pos;
        char* outp = buf.data();
        std::size_t outLeft = buf.size();
        const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        // The position is recomputed from what iconv left unread. E2BIG only means the 4096-byte
        // buffer filled up, so the loop runs again with the buffer emptied.
        pos = in.size() - inLeft;
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: replace one input character and go on.
            if (fromUtf8) {
                std::size_t i = pos;
                text::NextCodePoint(in, i);
                pos = i;
                out += '?';
            } else {
                text::AppendUtf8(out, 0xFFFD);
                ++pos;
            }
            // The converter's shift state is reset before conversion goes on after the skipped
            // input.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

const std::string& Active() {
    return ActiveRef();
}

bool SetActive(const std::string& name) {
    if (IsUtf8Name(name)) {
        ActiveRef() = "UTF-8";
        return true;
    }
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    ActiveRef() = name;
    return true;
}

std::string ToAnsi(std::string_view utf8) {
    if (Active() == "UTF-8") return std::string(utf8);
    return Convert(utf8, Active(), "UTF-8", true);
}

std::string FromAnsi(std::string_view bytes) {
    if (Active() == "UTF-8") return std::string(bytes);
    return Convert(bytes, "UTF-8", Active(), false);
}

}  // namespace vm::codepage
