/*
 * A bit-packed sliding-window codec in which every code has a fixed size: a literal takes 9 bits,
 * a match takes 18 bits (a flag, a 4-bit length code and a distance masked to the window), and the
 * stream ends with a 5-bit end code. EncodeBytes chooses a parse: a lazy greedy parse over
 * MatchFinder hash chains at two chain depths, or a block-wise shortest-bit parse. BitWriter packs
 * the chosen codes. DecodeBytes, DecodeToFile and Decompress all run the same Decoder, which caps
 * the output size and passes finished bytes to a Sink that appends to a string or writes to a file
 * descriptor through BufferedFileWriter. ScrambleBytes XORs a buffer with a one-byte key.
 */
#include "bookviewer/runtime/archive/codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/fileio.h"

namespace bv {

namespace {

// ---------------------------------------------------------------------------
// Decoder
//
// The window of the format is realised as a sliding buffer: kWindowSize bytes
// of history (zero at the start) followed by room for new output. A match
// reaches back D bytes (D = 0 meaning the whole window), which is exactly the
// circular window's (i - D) modulo 8,192. When the buffer is nearly full its
// new bytes go to the output and the last 8,192 bytes move to the front, so
// references across the former window boundary keep working.

constexpr std::size_t kOutBlock = 65536;  // new bytes between two write-outs
constexpr std::size_t kInBlock = 65536;   // bytes read from an input file at once

// Writes output through a 64 KB buffer; a single write of more than 65,536
// bytes goes straight to the file after the buffer is flushed.
class BufferedFileWriter {
  public:
    // Reserving the full block means the buffer never reallocates as it fills.
    explicit BufferedFileWriter(int fd) : fd_(fd) { buffer_.reserve(kOutBlock); }

    // A write that would overflow the buffer flushes it first. A write of more than 65,536 bytes
    // flushes and then goes straight to the descriptor, so bytes stay in order. For example,
    // 60,000 bytes already buffered plus a new write of 10,000 flushes the 60,000 and then buffers
    // the 10,000.
    bool Write(const uint8_t* data, std::size_t size) {
        if (size > kOutBlock) {
            return Flush() && WriteAll(data, size);
        }
        if (buffer_.size() + size > kOutBlock && !Flush()) return false;
        buffer_.insert(buffer_.end(), data, data + size);
        return true;
    }

    // The buffer is cleared even when the write fails, so those bytes are dropped and not retried.
    // The failure's errno stays in errno_ for LastErrno.
    bool Flush() {
        bool ok = WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

    int LastErrno() const { return errno_; }

  private:
    // write may accept fewer bytes than asked, so the loop repeats until everything is written.
    // EINTR is retried; any other error records errno and stops, possibly after part of the data
    // was written.
    bool WriteAll(const uint8_t* data, std::size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                errno_ = errno;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_;
    int errno_ = 0;
    std::vector<uint8_t> buffer_;
};

enum class DecodeResult { Ok, Truncated, TooLarge, SinkFailed, ReadFailed };

// Where decoded bytes go.
class Sink {
  public:
    virtual ~Sink() = default;
    // Returning false stops decoding with SinkFailed.
    virtual bool Put(const uint8_t* data, std::size_t size) = 0;
};

class StringSink : public Sink {
  public:
    explicit StringSink(std::string& out) : out_(out) {}
    // Appending to a string has no failure to report.
    bool Put(const uint8_t* data, std::size_t size) override {
        out_.append(reinterpret_cast<const char*>(data), size);
        return true;
    }

  private:
    std::string& out_;
};

class FileSink : public Sink {
  public:
    explicit FileSink(BufferedFileWriter& writer) : writer_(writer) {}
    bool Put(const uint8_t* data, std::size_t size) override { return writer_.Write(data, size); }

  private:
    BufferedFileWriter& writer_;
};

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian host
}

// Decodes one stream. window_ holds kWindowSize zero bytes of history, then room for kOutBlock new
// bytes plus kMaxMatch bytes for a match that starts just below the drain limit. Input bits are
// consumed lowest first from bits_, which holds count_ valid bits.
class Decoder {
  public:
    Decoder(Sink& sink, uint64_t maxOutput)
        : sink_(sink), maxOutput_(maxOutput), window_(kWindowSize + kOutBlock + kMaxMatch, 0) {}

    // Decodes from memory.
    DecodeResult Run(const uint8_t* in, std::size_t size) {
        in_ = in;
        inSize_ = size;
        return Loop();
    }

    // Decodes from a file descriptor, reading it in blocks.
    DecodeResult RunFile(int fd) {
        // A non-negative fd_ is what makes Refill pull further blocks once the buffered input runs
        // low.
        fd_ = fd;
        fileBuffer_.resize(kInBlock + 16);
        in_ = fileBuffer_.data();
        inSize_ = 0;
        if (!ReadMore()) return DecodeResult::ReadFailed;
        return Loop();
    }

  private:
    // Reads the next block of the input file behind what is left unread.
    bool ReadMore() {
        // Moves the unread tail to the front, then reads until the buffer is full or the file
        // ends, so short reads are topped up. EINTR is retried; any other read error returns false
        // without keeping errno.
        std::size_t rest = inSize_ - inPos_;
        std::memmove(fileBuffer_.data(), fileBuffer_.data() + inPos_, rest);
        inPos_ = 0;
        inSize_ = rest;
        while (inSize_ < fileBuffer_.size() && !eof_) {
            ssize_t n = ::read(fd_, fileBuffer_.data() + inSize_, fileBuffer_.size() - inSize_);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (n == 0) {
                eof_ = true;
                break;
            }
            inSize_ += static_cast<std::size_t>(n);
        }
        in_ = fileBuffer_.data();
        return true;
    }

    // Tops the bit buffer up to at least 57 bits, or to all that is left.
    bool Refill() {
        if (inSize_ - inPos_ < 8 && fd_ >= 0 && !eof_) {
            if (!ReadMore()) return false;
        }
        // Loads 8 bytes above the valid bits and advances by the whole bytes that fit. For
        // example, with count_ at 10, (63 - 10) >> 3 gives 6 bytes, and count_ becomes 10 | 56 =
        // 58, which is 10 + 48.
        if (inSize_ - inPos_ >= 8) {
            bits_ |= Load64(in_ + inPos_) << count_;
            inPos_ += (63 - count_) >> 3;
            count_ |= 56;
        } else {
            // Near the end of input, bytes are added one at a time, so count_ may stay below 18.
            // Loop then reports Truncated when a code needs more bits than remain.
            while (count_ <= 56 && inPos_ < inSize_) {
                bits_ |= static_cast<uint64_t>(in_[inPos_++]) << count_;
                count_ += 8;
            }
        }
        return true;
    }

    // Writes out the new bytes of the window and keeps the last 8,192 as history.
    bool Drain() {
        // Sends the pos_ - kWindowSize bytes written since the last drain, then copies the
        // kWindowSize bytes just before pos_ to the front as history, so a distance of up to 8,192
        // still reaches the right bytes.
        std::size_t fresh = pos_ - kWindowSize;
        if (fresh == 0) return true;
        if (!sink_.Put(window_.data() + kWindowSize, fresh)) return false;
        std::memmove(window_.data(), window_.data() + pos_ - kWindowSize, kWindowSize);
        pos_ = kWindowSize;
        return true;
    }

    // Each pass drains a full window, tops up to 18 bits (the longest code), then reads bit 0. A 0
    // is a literal followed by its 8 data bits; a 1 is followed by a 4-bit code that is either the
    // end code or a match length followed by 13 distance bits.
    DecodeResult Loop() {
        uint8_t* w = window_.data();
        const std::size_t limit = kWindowSize + kOutBlock;
        for (;;) {
            if (pos_ >= limit) {
                // produced_ counts only drained bytes, so the size checks add the pending pos_ -
                // kWindowSize.
                produced_ += pos_ - kWindowSize;
                if (!Drain()) return DecodeResult::SinkFailed;
            }
            if (count_ < 18) {
                if (!Refill()) return DecodeResult::ReadFailed;
            }
            // Running out of bits before an end code means the stream stopped early.
            if (count_ == 0) return DecodeResult::Truncated;
            if ((bits_ & 1) == 0) {
                if (count_ < 9) return DecodeResult::Truncated;
                // The check comes before the byte is stored, so the output never exceeds
                // maxOutput. For example, with maxOutput 100 and 100 bytes already produced, the
                // next literal fails.
                if (produced_ + (pos_ - kWindowSize) + 1 > maxOutput_)
                    return DecodeResult::TooLarge;
                w[pos_++] = static_cast<uint8_t>(bits_ >> 1);
                bits_ >>= 9;
                count_ -= 9;
                continue;
            }
            if (count_ < 5) return DecodeResult::Truncated;
            unsigned code = static_cast<unsigned>(bits_ >> 1) & 15u;
            if (code == kEndCode) {
                bits_ >>= 5;
                count_ -= 5;
                produced_ += pos_ - kWindowSize;
                return Drain() ? DecodeResult::Ok : DecodeResult::SinkFailed;
            }
            if (count_ < 18) return DecodeResult::Truncated;
            std::size_t distance = static_cast<std::size_t>(bits_ >> 5) & (kWindowSize - 1);
            // A stored distance of 0 stands for the full window, 8,192, matching BitWriter::Match,
            // which masks 8,192 to 0.
            if (distance == 0) distance = kWindowSize;
            std::size_t length = code + kMinMatch;
            bits_ >>= 18;
            count_ -= 18;
            if (produced_ + (pos_ - kWindowSize) + length > maxOutput_)
                return DecodeResult::TooLarge;
            uint8_t* dst = w + pos_;
            const uint8_t* src = dst - distance;
            // From a distance of 16 up, the first 16 bytes of source and destination do not
            // overlap, so one memcpy copies them and the 17th byte is copied separately when
            // length exceeds 16. Bytes copied beyond length lie past the new pos_ and are
            // overwritten by later output. Shorter distances overlap, and the byte loop repeats
            // the pattern: distance 1 with length 5 repeats the previous byte five times.
            if (distance >= 16) {
                std::memcpy(dst, src, 16);
                if (length > 16) dst[16] = src[16];
            } else {
                for (std::size_t k = 0; k < length; ++k)
                    dst[k] = src[k];
            }
            pos_ += length;
        }
    }

    Sink& sink_;
    uint64_t maxOutput_;
    std::vector<uint8_t> window_;
    // Starting at kWindowSize makes the zero bytes before it the initial history.
    std::size_t pos_ = kWindowSize;
    uint64_t produced_ = 0;

    const uint8_t* in_ = nullptr;
    std::size_t inSize_ = 0;
    std::size_t inPos_ = 0;
    uint64_t bits_ = 0;
    unsigned count_ = 0;

    int fd_ = -1;
    bool eof_ = false;
    std::vector<uint8_t> fileBuffer_;
};

// Ok maps to an empty text. The others become the error out-parameter of the public functions.
const char* DecodeResultText(DecodeResult r) {
    switch (r) {
        case DecodeResult::Ok:
            return "";
        case DecodeResult::Truncated:
            return "compressed data ends before its end code";
        case DecodeResult::TooLarge:
            return "decoded data is larger than the allowed size";
        case DecodeResult::SinkFailed:
            return "decoded data could not be written";
        case DecodeResult::ReadFailed:
            return "compressed data could not be read";
    }
    return "unknown decoder state";
}

// ---------------------------------------------------------------------------
// Encoder

class BitWriter {
  public:
    explicit BitWriter(std::string& out) : out_(out) {}

    // New bits go above the pending ones. Whenever 32 or more are pending, the low 32 go out as
    // four bytes in host order, which Load64 treats as little-endian. Codes are at most 18 bits
    // and count_ is below 32 before each call, so acc_ never holds more than 50 bits.
    void Put(uint32_t value, unsigned bits) {
        acc_ |= static_cast<uint64_t>(value) << count_;
        count_ += bits;
        if (count_ >= 32) {
            char b[4];
            uint32_t low = static_cast<uint32_t>(acc_);
            std::memcpy(b, &low, 4);
            out_.append(b, 4);
            acc_ >>= 32;
            count_ -= 32;
        }
    }

    void Literal(uint8_t byte) { Put(static_cast<uint32_t>(byte) << 1, 9); }

    void Match(unsigned length, std::size_t distance) {
        uint32_t d = static_cast<uint32_t>(distance) & (kWindowSize - 1);
        // Bit 0 is set to 1, bits 1 to 4 hold length - kMinMatch and bits 5 to 17 hold the
        // distance. A distance of 8,192 becomes 0.
        Put(1u | ((length - kMinMatch) << 1) | (d << 5), 18);
    }

    // Appends the end code, then writes the pending bits byte by byte, padding the last byte with
    // zero bits. For example, 13 pending bits give two bytes.
    void Finish() {
        Put(1u | (kEndCode << 1), 5);
        while (count_ > 0) {
            out_.push_back(static_cast<char>(acc_ & 0xFF));
            acc_ >>= 8;
            count_ = count_ >= 8 ? count_ - 8 : 0;
        }
    }

  private:
    std::string& out_;
    uint64_t acc_ = 0;
    unsigned count_ = 0;
};

constexpr unsigned kHashBits = 15;
// prev_ is indexed by position modulo 16,384, so links older than that are overwritten. Find stops
// at a link that does not point to an earlier position.
constexpr std::size_t kChainSize = 2 * kWindowSize;  // chain links, indexed modulo

class MatchFinder {
  public:
    MatchFinder(const uint8_t* data, std::size_t size, unsigned depth)
        : data_(data),
          size_(size),
          depth_(depth),
          head_(1u << kHashBits, -1),
          prev_(kChainSize, -1) {}

    // Adds position p (which must have three bytes) to the chains.
    void Insert(std::size_t p) {
        uint32_t h = Hash(p);
        // Links p to the previous most recent position with the same hash, then makes p the head
        // of that chain.
        prev_[p & (kChainSize - 1)] = head_[h];
        head_[h] = static_cast<int64_t>(p);
    }

    // Inserts every position up to (not including) p that is not yet inserted.
    void InsertUpTo(std::size_t p) {
        // Positions closer than three bytes to the end have nothing to hash and are never
        // inserted. next_ still moves to p, so they are not revisited. With size under 3, nothing
        // is inserted.
        std::size_t end = std::min(p, size_ >= kMinMatch ? size_ - kMinMatch + 1 : 0);
        while (next_ < end)
            Insert(next_++);
        if (next_ < p) next_ = p;
    }

    // Longest match for position p among earlier positions within the window,
    // at most maxLength long; returns its length (0 when under 3) and distance.
    unsigned Find(std::size_t p, unsigned maxLength, std::size_t& distance) {
        if (p + kMinMatch > size_) return 0;
        maxLength = static_cast<unsigned>(std::min<std::size_t>(maxLength, size_ - p));
        unsigned best = 0;
        int64_t cand = head_[Hash(p)];
        unsigned steps = depth_;
        const uint8_t* cur = data_ + p;
        while (cand >= 0 && steps-- > 0) {
            std::size_t c = static_cast<std::size_t>(cand);
            // Chain links normally point to earlier positions, so a candidate at or after p, or
            // one beyond the window, ends the search.
            if (c >= p) break;
            std::size_t dist = p - c;
            if (dist > kWindowSize) break;
            const uint8_t* m = data_ + c;
            // A candidate can beat best only if it also matches at index best, so checking that
            // byte first rejects most candidates without a full comparison.
            if (m[best] == cur[best] && m[0] == cur[0]) {
                unsigned len = MatchLength(m, cur, maxLength);
                if (len > best) {
                    best = len;
                    distance = dist;
                    if (len >= maxLength) break;
                }
            }
            int64_t next = prev_[c & (kChainSize - 1)];
            // A link to an equal or later position comes from an overwritten ring slot, so the
            // chain ends there.
            if (next >= cand) break;
            cand = next;
        }
        return best >= kMinMatch ? best : 0;
    }

  private:
    uint32_t Hash(std::size_t p) const {
        uint32_t v = static_cast<uint32_t>(data_[p]) | (static_cast<uint32_t>(data_[p + 1]) << 8) |
                     (static_cast<uint32_t>(data_[p + 2]) << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    // Compares 8 bytes at a time. On a little-endian host, the lowest set bit of the XOR lies in
    // the first differing byte. For example, a first difference at byte 3 gives a ctz between 24
    // and 31, and shifting right by 3 gives 3.
    static unsigned MatchLength(const uint8_t* a, const uint8_t* b, unsigned maxLength) {
        unsigned n = 0;
        while (n + 8 <= maxLength) {
            uint64_t x = Load64(a + n) ^ Load64(b + n);
            if (x != 0) return n + static_cast<unsigned>(__builtin_ctzll(x) >> 3);
            n += 8;
        }
        while (n < maxLength && a[n] == b[n])
            ++n;
        return n;
    }

    const uint8_t* data_;
    std::size_t size_;
    unsigned depth_;
    std::vector<int64_t> head_;
    std::vector<int64_t> prev_;
    std::size_t next_ = 0;
};

// Finds the longest match at p, then checks p + 1. If the match there is longer, it emits a
// literal for p and takes the later match, carried in len/dist with have set so it is not searched
// again. depth bounds the chain steps per search.
void EncodeLazy(const uint8_t* data, std::size_t size, unsigned depth, BitWriter& bw) {
    MatchFinder finder(data, size, depth);
    std::size_t p = 0;
    std::size_t dist = 0;
    unsigned len = 0;
    bool have = false;  // len/dist already hold the match at p
    while (p < size) {
        if (!have) {
            finder.InsertUpTo(p);
            len = finder.Find(p, kMaxMatch, dist);
        }
        have = false;
        if (len == 0) {
            bw.Literal(data[p]);
            ++p;
            continue;
        }
        if (len < kMaxMatch && p + 1 < size) {
            finder.InsertUpTo(p + 1);
            std::size_t dist1 = 0;
            unsigned len1 = finder.Find(p + 1, kMaxMatch, dist1);
            if (len1 > len) {
                bw.Literal(data[p]);
                ++p;
                len = len1;
                dist = dist1;
                have = true;
                continue;
            }
        }
        bw.Match(len, dist);
        // Positions inside the match are inserted by the next InsertUpTo, so the chains stay
        // complete.
        p += len;
    }
}

// Shortest-bit-count parse: a literal costs 9 bits and a match 18 whatever
// its length and distance, so knowing the longest match at every position is
// enough to choose the cheapest sequence exactly (every shorter length at the
// same distance is available too). Done in blocks to bound memory.
void EncodeOptimal(const uint8_t* data, std::size_t size, unsigned depth, BitWriter& bw) {
    // Works in blocks of 262,144 bytes, so the per-position arrays hold at most that many entries.
    constexpr std::size_t kBlock = 1 << 18;
    MatchFinder finder(data, size, depth);
    std::vector<uint8_t> lenAt;
    std::vector<uint16_t> distAt;
    std::vector<uint32_t> cost;
    std::vector<uint8_t> choice;
    for (std::size_t start = 0; start < size; start += kBlock) {
        std::size_t n = std::min(kBlock, size - start);
        lenAt.assign(n, 0);
        distAt.assign(n, 0);
        for (std::size_t k = 0; k < n; ++k) {
            std::size_t p = start + k;
            finder.InsertUpTo(p);
            std::size_t dist = 0;
            // Matches are cut at the block end so the backward pass never indexes past n. The
            // chains span the whole input, so a match may still refer back into an earlier block.
            unsigned room = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, n - k));
            unsigned len = room >= kMinMatch ? finder.Find(p, room, dist) : 0;
            lenAt[k] = static_cast<uint8_t>(len);
            distAt[k] = static_cast<uint16_t>(dist);
        }
        cost.assign(n + 1, 0);
        choice.assign(n, 0);
        // cost[k] is the fewest bits for block bytes k to n - 1: either a 9-bit literal, or an
        // 18-bit match of any length from lenAt[k] down to 3. The strict comparison keeps the
        // literal on ties and otherwise the longest of equal-cost matches. For example, with
        // lenAt[k] = 4, cost[k+1] = 20 and cost[k+4] = 0, the literal costs 29 and the length-4
        // match 18, so 4 is picked.
        for (std::size_t k = n; k-- > 0;) {
            uint32_t best = cost[k + 1] + 9;
            uint8_t pick = 0;
            for (unsigned l = lenAt[k]; l >= kMinMatch; --l) {
                uint32_t c = cost[k + l] + 18;
                if (c < best) {
                    best = c;
                    pick = static_cast<uint8_t>(l);
                }
            }
            cost[k] = best;
            choice[k] = pick;
        }
        for (std::size_t k = 0; k < n;) {
            if (choice[k] == 0) {
                bw.Literal(data[start + k]);
                ++k;
            } else {
                bw.Match(choice[k], distAt[k]);
                k += choice[k];
            }
        }
    }
}

}  // namespace

// out is cleared first. On failure it may still hold the output drained before the error.
bool DecodeBytes(std::string_view in, std::string& out, std::string* error, uint64_t maxOutput) {
    out.clear();
    StringSink sink(out);
    Decoder decoder(sink, maxOutput);
    DecodeResult r = decoder.Run(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    if (r != DecodeResult::Ok) {
        if (error) *error = DecodeResultText(r);
        return false;
    }
    return true;
}

// Like DecodeBytes but writes to fd through the buffered writer. *produced receives the count of
// bytes handed to the writer, even on failure. The final flush runs only after a successful
// decode, and a write failure adds its errno text to the error.
bool DecodeToFile(std::string_view in, int fd, std::string* error, uint64_t maxOutput,
                  uint64_t* produced) {
    BufferedFileWriter writer(fd);
    uint64_t count = 0;
    class CountingSink : public Sink {
      public:
        CountingSink(BufferedFileWriter& w, uint64_t& n) : w_(w), n_(n) {}
        bool Put(const uint8_t* data, std::size_t size) override {
            n_ += size;
            return w_.Write(data, size);
        }

      private:
        BufferedFileWriter& w_;
        uint64_t& n_;
    } sink(writer, count);
    Decoder decoder(sink, maxOutput);
    DecodeResult r = decoder.Run(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    if (r == DecodeResult::Ok && !writer.Flush()) r = DecodeResult::SinkFailed;
    if (produced) *produced = count;
    if (r == DecodeResult::Ok) return true;
    if (error) {
        *error = DecodeResultText(r);
        if (r == DecodeResult::SinkFailed && writer.LastErrno() != 0)
            *error += ": " + vm::fileio::ErrnoText(writer.LastErrno());
    }
    return false;
}

// Streams the source file into target block by block, so neither file is held in memory whole.
// O_NOFOLLOW makes the open fail if target is a symbolic link, and an existing file is truncated.
// On any failure target is unlinked.
bool Decompress(const std::string& source, const std::string& target, std::string* error,
                uint64_t maxOutput) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = "cannot open " + source + ": " + vm::fileio::ErrnoText(errno);
        return false;
    }
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        if (error) *error = "cannot create " + target + ": " + vm::fileio::ErrnoText(errno);
        ::close(in);
        return false;
    }
    BufferedFileWriter writer(out);
    FileSink sink(writer);
    Decoder decoder(sink, maxOutput);
    DecodeResult r = decoder.RunFile(in);
    bool ok = r == DecodeResult::Ok && writer.Flush();
    if (r == DecodeResult::Ok && !ok) r = DecodeResult::SinkFailed;
    int writeErrno = writer.LastErrno();
    ::close(in);
    // close can report a write error not seen earlier, so a failing close turns success into
    // SinkFailed with close's errno.
    if (::close(out) != 0 && ok) {
        ok = false;
        r = DecodeResult::SinkFailed;
        writeErrno = errno;
    }
    if (!ok) {
        ::unlink(target.c_str());
        if (error) {
            *error = DecodeResultText(r);
            if (r == DecodeResult::SinkFailed && writeErrno != 0)
                *error += ": " + vm::fileio::ErrnoText(writeErrno);
        }
    }
    return ok;
}

// The levels map to chain depths 8, 96 and 256. Finish always appends the end code, so empty input
// encodes to a single byte.
std::string EncodeBytes(std::string_view in, EncodeLevel level) {
    std::string out;
    out.reserve(in.size() / 2 + 16);
    BitWriter bw(out);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(in.data());
    switch (level) {
        case EncodeLevel::Fast:
            EncodeLazy(data, in.size(), 8, bw);
            break;
        case EncodeLevel::Normal:
            EncodeLazy(data, in.size(), 96, bw);
            break;
        case EncodeLevel::Optimal:
            EncodeOptimal(data, in.size(), 256, bw);
            break;
    }
    bw.Finish();
    return out;
}

// XOR with the same key twice restores the input. wide holds key in each of its eight bytes, so
// the word loop gives the same result as the byte loop.
void ScrambleBytes(char* data, std::size_t size, uint8_t key) {
    // Eight bytes at a time, then the rest.
    const uint64_t wide = 0x0101010101010101ull * key;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t v;
        std::memcpy(&v, data + i, 8);
        v ^= wide;
        std::memcpy(data + i, &v, 8);
    }
    for (; i < size; ++i)
        data[i] = static_cast<char>(data[i] ^ key);
}

}  // namespace bv
