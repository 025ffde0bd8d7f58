#include "tokenizer/split_extra.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/codepage.h"
#include "common/fileio.h"
#include "common/text.h"
#include "platform/console_services.h"
#include "platform/message_service.h"
#include "platform/program_service.h"
#include "tokenizer/string_array_ndx.h"

namespace vm::tokenizer {
namespace {

constexpr const char* kCaption = "clsSplitExtra Message";
constexpr const char* kCrLf = "\r\n";
constexpr std::size_t kMaxDelimiterLength = 32767;  // a signed 16-bit length
constexpr std::size_t kMaxDelimiters = 32768;       // a signed 16-bit upper index
constexpr std::int32_t kSlotStep = 500;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Whether byte offset pos of s is where a character starts (or the end of s).
// A character is what vm::text::NextCodePoint decodes: a valid UTF-8 sequence
// or one byte that is not part of one. Only a continuation byte can lie
// inside a character, and only inside the sequence of the nearest lead byte
// at most three bytes before it, so the test looks at no more than that.
bool AtCharacterStart(std::string_view s, std::size_t pos) {
    if (pos == 0 || pos >= s.size()) return true;
    if (!IsContinuation(static_cast<unsigned char>(s[pos]))) return true;
    for (std::size_t k = 1; k <= 3 && k <= pos; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(s[pos - k]))) {
            std::size_t end = pos - k;
            text::NextCodePoint(s, end);
            return end <= pos;
        }
    }
    return true;
}

bool AttachesToPrevious(std::uint8_t type) {
    return type == DELIM_AttachPrevious || type == DELIM_AttachBoth;
}
bool AttachesToNext(std::uint8_t type) {
    return type == DELIM_AttachNext || type == DELIM_AttachBoth;
}

}  // namespace

clsSplitExtra::clsSplitExtra(const platform::Services* services) : services_(services) {
    ClearTokens();
    ClearDelimiters();
    designMode_ = true;
    compareMethod_ = 0;
}

clsSplitExtra::~clsSplitExtra() {
    ClearDelimiters();
    ClearTokens();
}

void clsSplitExtra::DesignMode(bool rBlON_OFF) {
    designMode_ = rBlON_OFF;
}

void clsSplitExtra::AddDelimiter(const std::string& Delimiter, int rCnDELIM) {
    if (Delimiter.empty()) {
        iSbShowError("AddDelimiter", "Delimiter length cannot be 0.");
        return;
    }
    if (rCnDELIM < DELIM_Discard || rCnDELIM > DELIM_Separate) {
        iSbShowError("AddDelimiter", "DELIM_ Constant not recognized.");
        return;
    }
    const std::size_t chars = text::Length(Delimiter);
    if (chars > kMaxDelimiterLength) {
        iSbShowError("AddDelimiter", "Delimiter length cannot exceed 32767 characters.");
        return;
    }
    DelimiterEntry e;
    e.Text = Delimiter;
    e.Type = static_cast<std::uint8_t>(rCnDELIM);
    e.Length = static_cast<std::int16_t>(chars);
    const std::int16_t L = e.Length;
    switch (e.Type) {
        case DELIM_Discard:
            e.StartOffset = L, e.EndOffset = -1;
            break;
        case DELIM_AttachPrevious:
            e.StartOffset = L, e.EndOffset = static_cast<std::int16_t>(L - 1);
            break;
        case DELIM_AttachNext:
            e.StartOffset = 0, e.EndOffset = -1;
            break;
        case DELIM_AttachBoth:
            e.StartOffset = 0, e.EndOffset = static_cast<std::int16_t>(L - 1);
            break;
        default:
            e.StartOffset = L, e.EndOffset = -1;
            break;  // DELIM_Separate
    }
    bool replaced = false;
    for (auto& old : delimiters_) {
        if (old.Text == Delimiter) {
            old = e;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        if (delimiters_.size() >= kMaxDelimiters) {
            iSbShowError("AddDelimiter", "Delimiter table is full.");
            return;
        }
        delimiters_.push_back(e);
        delimiterBytes_.push_back(Delimiter.size());
    }
    if (e.Length > longestDelimiter_) longestDelimiter_ = e.Length;
}

std::string clsSplitExtra::Token(std::int32_t rLgIndex) {
    if (rLgIndex < 0 || rLgIndex >= TokenCount()) {
        iSbShowError("Token", "Index Out Of Range: " + std::to_string(rLgIndex));
        return "";
    }
    return tokens_[static_cast<std::size_t>(rLgIndex)];
}

std::int32_t clsSplitExtra::TokenCount() const {
    return static_cast<std::int32_t>(tokens_.size());
}

void clsSplitExtra::TokenCompareMethod(std::int16_t rInCmpMthd) {
    if (rInCmpMthd != 0 && rInCmpMthd != 1) {
        iSbShowError("TokenCompareMethod", "Invalid CompareMethod: " + std::to_string(rInCmpMthd));
        return;
    }
    if (!tokens_.empty()) {
        iSbShowError("TokenCompareMethod",
                     std::string("Document 'CompareMethod' Must Be Set ") + "Proir to Split");
        return;
    }
    compareMethod_ = rInCmpMthd;
}

void clsSplitExtra::SplitFile(const std::string& rStFile) {
    const std::vector<std::string> pieces = iSbReadFileChunks(rStFile);
    iSbTokenSplit(pieces, false);
}

void clsSplitExtra::SplitString(const std::string& rStText) {
    iSbTokenSplit(std::vector<std::string>{rStText});
}

void clsSplitExtra::SplitArray(const std::vector<std::string>& rStText) {
    iSbTokenSplit(rStText);
}

void clsSplitExtra::iSbTokenSplit(const std::vector<std::string>& pieces, bool checkPieces) {
    if (delimiters_.empty()) {
        iSbShowError("iSbTokenSplit", "No current delimiters.");
        return;
    }
    if (checkPieces && pieces.size() > 1) {
        const auto longest = static_cast<std::size_t>(longestDelimiter_);
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
            if (text::Length(pieces[k]) <= longest) {
                iSbShowError("iSbTokenSplit", "Delimiter is larger than array.");
                return;
            }
        }
    }
    indexValid_ = false;
    if (checkPieces && pieces.size() == 1) {
        SplitJoinedSized(pieces[0]);
    } else {
        // Pieces of a file are bytes of its code page and may cut a character;
        // joined and converted they give the whole text, every character whole.
        std::size_t total = 0;
        for (const auto& p : pieces)
            total += p.size();
        std::string joined;
        joined.reserve(total);
        for (const auto& p : pieces)
            joined += p;
        if (!checkPieces) joined = codepage::FromAnsi(joined);
        SplitJoinedSized(joined);
    }
    // The store is cut back to exactly the tokens in use: the slot count at
    // once, the vector's memory when more than a third of it would be unused
    // (moving millions of strings for a smaller slack costs more than it saves).
    if (tokens_.capacity() - tokens_.size() > tokens_.size() / 2) tokens_.shrink_to_fit();
    allocatedSlots_ = TokenCount() - 1;
}

// Splits the text T. Each delimiter's occurrences are found left to right,
// each search starting just after its own previous occurrence, so they are
// independent of the other delimiters; all pending occurrences are taken in
// order of position, the earlier table entry first at the same position.
// One pass over the bytes does exactly that: at every byte, the delimiters
// that begin with it are tried in table order, and a delimiter is taken
// there when it matches whole characters and its own previous occurrence
// lies before. A pending occurrence inside one just consumed is thus still
// taken in its turn.
void clsSplitExtra::SplitJoined(const std::string& T) {
    const std::size_t n = T.size();
    const std::size_t nd = delimiters_.size();

    // Delimiters grouped by first byte, each group in table order.
    std::array<std::uint32_t, 257> groupStart{};
    for (const auto& d : delimiters_)
        ++groupStart[static_cast<unsigned char>(d.Text[0]) + 1];
    for (std::size_t b = 1; b < groupStart.size(); ++b)
        groupStart[b] += groupStart[b - 1];
    std::vector<std::uint32_t> group(nd);
    {
        std::array<std::uint32_t, 256> fill{};
        for (std::size_t b = 0; b < 256; ++b)
            fill[b] = groupStart[b];
        for (std::uint32_t k = 0; k < nd; ++k)
            group[fill[static_cast<unsigned char>(delimiters_[k].Text[0])]++] = k;
    }
    std::array<bool, 256> starts{};
    for (const auto& d : delimiters_)
        starts[static_cast<unsigned char>(d.Text[0])] = true;

    std::vector<std::size_t> searchFrom(nd, 0);  // where each delimiter's next search begins
    const char* t = T.data();
    std::size_t S = 0;       // start of the pending token
    std::int64_t prev = -1;  // the previous delimiter taken
    bool done = false;
    for (std::size_t i = 0; i < n && !done; ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        if (!starts[b]) continue;
        for (std::uint32_t g = groupStart[b]; g < groupStart[b + 1u]; ++g) {
            const std::uint32_t k = group[g];
            const std::size_t Lb = delimiterBytes_[k];
            if (i < searchFrom[k] || Lb > n - i) continue;
            const DelimiterEntry& d = delimiters_[k];
            if (Lb > 1 && std::memcmp(t + i + 1, d.Text.data() + 1, Lb - 1) != 0) continue;
            if (!AtCharacterStart(T, i) || !AtCharacterStart(T, i + Lb)) continue;

            if (prev >= 0 && delimiters_[static_cast<std::size_t>(prev)].Type == DELIM_Separate) {
                const std::string& pt = delimiters_[static_cast<std::size_t>(prev)].Text;
                AppendToken(pt.data(), pt.size());
            }
            const std::size_t endEx = AttachesToPrevious(d.Type) ? i + Lb : i;
            const std::size_t S0 = S;
            S = AttachesToNext(d.Type) ? i : i + Lb;
            if (S0 < endEx) {
                const std::size_t len = endEx - S0;
                if (!(len == Lb && std::memcmp(t + S0, d.Text.data(), Lb) == 0))
                    AppendToken(t + S0, len);
            }
            prev = k;
            if (i + Lb == n) {
                done = true;
                break;
            }
            searchFrom[k] = i + Lb;
        }
    }
    if (prev >= 0 && delimiters_[static_cast<std::size_t>(prev)].Type == DELIM_Separate) {
        const std::string& pt = delimiters_[static_cast<std::size_t>(prev)].Text;
        AppendToken(pt.data(), pt.size());
    }
    if (S < n) AppendToken(t + S, n - S);
}

void clsSplitExtra::SplitJoinedSized(const std::string& T) {
    // Short texts are split at once; the counting pass pays off only where
    // the store's growth costs memory that matters.
    constexpr std::size_t kCountFirstBytes = 1 << 20;
    if (T.size() >= kCountFirstBytes) {
        counting_ = true;
        counted_ = 0;
        SplitJoined(T);
        counting_ = false;
        tokens_.reserve(tokens_.size() + counted_);
    }
    SplitJoined(T);
}

void clsSplitExtra::AppendToken(const char* data, std::size_t size) {
    if (counting_) {
        ++counted_;
        return;
    }
    tokens_.emplace_back(data, size);
    // The slot count grows in steps of 500; the vector itself grows geometrically.
    if (static_cast<std::int32_t>(tokens_.size()) - 1 > allocatedSlots_)
        allocatedSlots_ += kSlotStep;
}

std::vector<std::string> clsSplitExtra::FilePieces(const std::string& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) throw std::runtime_error("cannot open '" + file + "': " + fileio::ErrnoText(errno));
    std::vector<std::string> pieces;
    while (true) {
        std::string piece(kFilePieceBytes, '\0');
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), f.get());
        if (std::ferror(f.get()))
            throw std::runtime_error("cannot read '" + file + "': " + fileio::ErrnoText(errno));
        if (got == 0) break;
        piece.resize(got);
        pieces.push_back(std::move(piece));
        if (got < kFilePieceBytes) break;
    }
    return pieces;
}

std::vector<std::string> clsSplitExtra::iSbReadFileChunks(const std::string& file) {
    return FilePieces(file);
}

bool clsSplitExtra::EnsureIndex() {
    if (!indexValid_) TokenNdxCreate();
    return indexValid_;
}

void clsSplitExtra::TokenNdxCreate() {
    if (tokens_.empty()) {
        iSbShowError("TokenNdxCreate", "No tokens to index.");
        return;
    }
    basStringArrayNdx::NdxCreate(tokens_, index_, compareMethod_);
    indexValid_ = true;
}

std::int32_t clsSplitExtra::TokenFindFirst(std::string vStToken) {
    searchText_ = std::move(vStToken);
    if (!EnsureIndex()) {
        lastMatch_ = -1;
        return -1;
    }
    return basStringArrayNdx::NdxFindFirst(tokens_, index_,
                                           basStringArrayNdx::WholeRange(TokenCount() - 1),
                                           searchText_, lastMatch_, compareMethod_);
}

std::int32_t clsSplitExtra::TokenFindNext() {
    if (!EnsureIndex()) {
        lastMatch_ = -1;
        return -1;
    }
    return basStringArrayNdx::NdxFindNext(tokens_, index_,
                                          basStringArrayNdx::WholeRange(TokenCount() - 1),
                                          searchText_, lastMatch_, compareMethod_);
}

std::int32_t clsSplitExtra::TokenSequenceCount(const std::vector<std::string>& rStCompare,
                                               std::int32_t rLgCompareMaxArray) {
    if (!EnsureIndex()) {
        lastMatch_ = -1;
        return 0;
    }
    std::int32_t count = -1;
    basStringArrayNdx::NdxFindSequence(tokens_, index_,
                                       basStringArrayNdx::WholeRange(TokenCount() - 1), lastMatch_,
                                       compareMethod_, count, rStCompare, rLgCompareMaxArray);
    return count;
}

std::int32_t clsSplitExtra::TokenFindNthSequence(std::int32_t iLgNthOccurance,
                                                 const std::vector<std::string>& rStCompare,
                                                 std::int32_t rLgCompareMaxArray) {
    // Occurrences count from 1; a smaller number has no occurrence (and must
    // not reach the count mode of the search, which -1 selects).
    if (iLgNthOccurance < 1) return -1;
    if (!EnsureIndex()) {
        lastMatch_ = -1;
        return -1;
    }
    std::int32_t n = iLgNthOccurance;
    return basStringArrayNdx::NdxFindSequence(
        tokens_, index_, basStringArrayNdx::WholeRange(TokenCount() - 1), lastMatch_,
        compareMethod_, n, rStCompare, rLgCompareMaxArray);
}

void clsSplitExtra::WriteListing(const std::string& routine, const std::string& file,
                                 const std::string& heading, bool sorted) {
    std::string out = heading + std::to_string(TokenCount()) + kCrLf;
    std::size_t total = out.size();
    for (const auto& tk : tokens_)
        total += tk.size() + 2;
    out.reserve(total);
    if (sorted) {
        if (indexValid_)
            for (const std::int32_t pos : index_)
                (out += tokens_[static_cast<std::size_t>(pos)]) += kCrLf;
    } else {
        for (const auto& tk : tokens_)
            (out += tk) += kCrLf;
    }
    const std::string err = fileio::WriteFileAtomic(file, codepage::ToAnsi(out));
    if (!err.empty()) throw std::runtime_error(routine + ": " + err);
}

void clsSplitExtra::SaveTokenArrayToFile(const std::string& rStFile) {
    WriteListing("SaveTokenArrayToFile", rStFile, "Token Listing - Total Tokens: ", false);
}

void clsSplitExtra::SaveSortedTokenArrayToFile(const std::string& rStFile) {
    EnsureIndex();
    WriteListing("SaveSortedTokenArrayToFile", rStFile, "Sorted Index - Total Tokens: ", true);
}

void clsSplitExtra::TransferTokenArray(std::vector<std::string>& rStToken) {
    if (tokens_.empty()) {
        iSbShowError("TransferTokenArray", "No tokens available for transfer.");
        return;
    }
    rStToken = tokens_;
}

std::vector<std::string> clsSplitExtra::TakeTokens() {
    std::vector<std::string> out = std::move(tokens_);
    ClearTokens();
    return out;
}

void clsSplitExtra::ClearTokens() {
    tokens_.clear();
    tokens_.shrink_to_fit();
    allocatedSlots_ = -1;
    indexValid_ = false;
    index_.clear();
    index_.shrink_to_fit();
    lastMatch_ = -1;
}

void clsSplitExtra::ClearDelimiters() {
    delimiters_.clear();
    delimiterBytes_.clear();
    longestDelimiter_ = -1;
}

void clsSplitExtra::iSbShowError(const std::string& routine, const std::string& message) {
    static platform::ConsoleMessageService consoleMessages;
    static platform::ConsoleProgramService consoleProgram;
    platform::MessageService& messages =
        (services_ != nullptr && services_->Has<platform::MessageService>())
            ? services_->Get<platform::MessageService>()
            : static_cast<platform::MessageService&>(consoleMessages);

    platform::Message m;
    m.caption = kCaption;
    m.icon = platform::Icon::Exclamation;
    m.text = "Accessing Routine: '" + routine + "'" + kCrLf + message + kCrLf;
    if (designMode_) {
        m.text += std::string(kCrLf) + "Break to Examine Call Stack?";
        m.buttons = platform::Buttons::YesNo;
        m.defaultButton = 2;
    } else {
        m.buttons = platform::Buttons::Ok;
        m.defaultButton = 1;
    }
    const platform::Answer a = messages.Show(m);
    if (designMode_ && a == platform::Answer::Yes) {
        platform::ProgramService& program =
            (services_ != nullptr && services_->Has<platform::ProgramService>())
                ? services_->Get<platform::ProgramService>()
                : static_cast<platform::ProgramService&>(consoleProgram);
        // The user chose to break: there is no debugger to break into, so the
        // program ends at once, with a failure status.
        program.EndProgram(1);
    }
}

}  // namespace vm::tokenizer
