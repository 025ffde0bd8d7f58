#pragma once
// clsSplitExtra: cuts text into tokens at a table of typed delimiter strings,
// and keeps a stable sorted index of its tokens for searching.
//
// Text is UTF-8; a "character" is a code point. Positions and lengths in the
// rules below count code points. Every rule the class checks is reported
// through the error report (a message box titled "clsSplitExtra Message")
// and never raised to the caller; only platform errors (a file that cannot
// be opened or written) reach the caller, as std::runtime_error, and a
// sequence array shorter than its stated upper index, as std::invalid_argument.
//
// Splitting works on the UTF-8 bytes: a delimiter matches only where it
// covers whole characters (what vm::text::NextCodePoint decodes: a valid
// sequence, or one byte that is not part of one), which gives the result of
// a character-by-character split without decoding the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"

namespace vm::tokenizer {

// The five delimiter types.
enum DelimiterType : std::uint8_t {
    DELIM_Discard = 0,         // dropped
    DELIM_AttachPrevious = 1,  // last part of the token before it
    DELIM_AttachNext = 2,      // first part of the token after it
    DELIM_AttachBoth = 3,      // in both tokens
    DELIM_Separate = 4,        // a token of its own
};

// One delimiter of the table.
struct DelimiterEntry {
    std::string Text;              // the delimiter text, at least one character
    std::uint8_t Type = 0;         // one of DelimiterType
    std::int16_t Length = 0;       // characters of Text
    std::int16_t StartOffset = 0;  // next token start, from the occurrence's position
    std::int16_t EndOffset = 0;    // previous token end, from the occurrence's position
};

class clsSplitExtra {
  public:
    // A splitter whose error reports go to the message and program services of
    // `services` (console versions when null). DesignMode on, compare method 0.
    explicit clsSplitExtra(const platform::Services* services = nullptr);
    ~clsSplitExtra();
    clsSplitExtra(const clsSplitExtra&) = delete;
    clsSplitExtra& operator=(const clsSplitExtra&) = delete;

    // Turns the break offer of the error report on or off.
    void DesignMode(bool rBlON_OFF);
    // Adds a delimiter, or redefines the entry with the same text (type 0-4).
    void AddDelimiter(const std::string& Delimiter, int rCnDELIM);
    // Token rLgIndex (0-based), or "" with an error report when out of range.
    std::string Token(std::int32_t rLgIndex);
    // Number of tokens in use.
    std::int32_t TokenCount() const;
    // Hands over the tokens in use without copying them and clears them, as
    // ClearTokens does (a long text's tokens are not held twice).
    std::vector<std::string> TakeTokens();
    // Sets the compare method (0 binary, 1 text); only while there are no tokens.
    void TokenCompareMethod(std::int16_t rInCmpMthd);
    // Splits the text held in a file (in the files' code page, vm::codepage),
    // read in 64,000-byte pieces; std::runtime_error when it cannot be read.
    void SplitFile(const std::string& rStFile);
    // Splits one text.
    void SplitString(const std::string& rStText);
    // Splits the elements as consecutive pieces of one text.
    void SplitArray(const std::vector<std::string>& rStText);

    // Builds the sorted index and marks it valid.
    void TokenNdxCreate();
    // Stores the search text; the smallest position whose token equals it, or -1.
    std::int32_t TokenFindFirst(std::string vStToken);
    // The next larger position whose token equals the search text, or -1.
    std::int32_t TokenFindNext();
    // Number of (possibly overlapping) places where rStCompare(0..max) occurs;
    // std::invalid_argument when rStCompare holds fewer elements than that.
    std::int32_t TokenSequenceCount(const std::vector<std::string>& rStCompare,
                                    std::int32_t rLgCompareMaxArray);
    // Position of the first token of the N-th occurrence of the sequence, or -1
    // (also for N below 1).
    std::int32_t TokenFindNthSequence(std::int32_t iLgNthOccurance,
                                      const std::vector<std::string>& rStCompare,
                                      std::int32_t rLgCompareMaxArray);
    // Writes "Token Listing - Total Tokens: n" and the tokens in text order.
    void SaveTokenArrayToFile(const std::string& rStFile);
    // Writes "Sorted Index - Total Tokens: n" and the tokens in index order.
    void SaveSortedTokenArrayToFile(const std::string& rStFile);
    // Replaces the caller's array by a copy of the tokens.
    void TransferTokenArray(std::vector<std::string>& rStToken);

    // Empties the token store and resets the sorted index and search state.
    void ClearTokens();
    // Empties the delimiter table.
    void ClearDelimiters();

    // The delimiter table, in order (for inspection).
    const std::vector<DelimiterEntry>& Delimiters() const { return delimiters_; }
    // The sorted index entries (token positions) when valid, for inspection.
    const std::vector<std::int32_t>& SortedIndex() const { return index_; }
    // Whether the sorted index is valid for the current tokens.
    bool IndexValid() const { return indexValid_; }
    // The longest delimiter length in characters (-1 when the table is empty).
    std::int16_t LongestDelimiter() const { return longestDelimiter_; }
    // The byte pieces SplitFile reads from a file (64,000 bytes each, the
    // last one holding the rest); std::runtime_error when it cannot be read.
    static std::vector<std::string> FilePieces(const std::string& file);

    // Size of the pieces SplitFile reads.
    static constexpr std::size_t kFilePieceBytes = 64000;

  private:
    // The error report: message box, and the break offer in design mode.
    void iSbShowError(const std::string& routine, const std::string& message);
    // The split shared by the three split members; checkPieces applies the
    // "piece not longer than the longest delimiter" rule to caller pieces.
    void iSbTokenSplit(const std::vector<std::string>& pieces, bool checkPieces = true);
    // Splits one continuous text (the pieces joined).
    void SplitJoined(const std::string& text);
    // SplitJoined for a long text: counts its tokens first, so that the store
    // is allocated once at its final size (no growth by doubling, which held
    // up to three times the tokens' room at its peak).
    void SplitJoinedSized(const std::string& text);
    // Reads a file in 64,000-byte pieces.
    std::vector<std::string> iSbReadFileChunks(const std::string& file);
    // Appends one token to the store, counting the slots in steps of 500.
    void AppendToken(const char* data, std::size_t size);
    // Builds the index on demand; whether it is valid afterwards.
    bool EnsureIndex();
    // Writes heading + count and the tokens (text or index order), CR LF lines, ANSI.
    void WriteListing(const std::string& routine, const std::string& file,
                      const std::string& heading, bool sorted);

    const platform::Services* services_;
    bool designMode_ = true;
    std::vector<DelimiterEntry> delimiters_;
    std::vector<std::size_t> delimiterBytes_;  // byte length of each delimiter's text
    std::int16_t longestDelimiter_ = -1;
    std::vector<std::string> tokens_;   // tokens in use
    bool counting_ = false;             // AppendToken only counts (SplitJoinedSized)
    std::size_t counted_ = 0;           // tokens counted
    std::int32_t allocatedSlots_ = -1;  // upper index of the slots counted as allocated
    std::vector<std::int32_t> index_;
    bool indexValid_ = false;
    std::string searchText_;
    std::int32_t lastMatch_ = -1;
    std::int16_t compareMethod_ = 0;
};

}  // namespace vm::tokenizer
