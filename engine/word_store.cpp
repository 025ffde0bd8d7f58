#include "engine/word_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <unordered_set>

#include "common/appdir.h"
#include "common/codepage.h"
#include "common/fileio.h"
#include "common/text.h"
#include "engine/text_file.h"
#include "platform/folder_watch.h"

namespace fs = std::filesystem;

namespace vm::engine {

namespace {
constexpr std::size_t kNameMax = 255;  // bytes in one file name on common Linux file systems

// A folder's time moves in the ticks of the file system's clock, which can be
// coarse (milliseconds); a change within the same tick as the one before
// leaves it as it was. An index read less than this long after the folder's
// last change may therefore miss a later change, and is not kept.
constexpr long long kStampTrustNs = 1000000000LL;

long long Stamp(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return -2;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

long long NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

Alternatives Alternatives::Parse(std::string_view text) {
    Alternatives a;
    a.blank = text.find_first_not_of(' ') == std::string_view::npos;
    if (a.blank) return a;
    a.lineBreak = text.find('\n') != std::string_view::npos;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(',', pos);
        a.candidates.push_back(
            text::TrimSpaces(text.substr(pos, hit == std::string_view::npos ? hit : hit - pos)));
        if (hit == std::string_view::npos) break;
        pos = hit + 1;
    }
    return a;
}

WordStore::WordStore(std::string appFolder, std::function<bool(std::string_view)> isSpinnable)
    : appFolder_(std::move(appFolder)),
      isSpinnable_(std::move(isSpinnable)),
      watch_(std::make_unique<platform::FolderWatch>()) {}

WordStore::~WordStore() = default;

std::string WordStore::DataFolder() const {
    return appdir::Join(appFolder_, "data");
}

std::string WordStore::NameProblem(std::string_view word) const {
    const std::string name = codepage::ToAnsi(word) + ".dat";
    if (word.find('\0') != std::string_view::npos)
        return "the word contains a NUL character, which no file name can hold";
    if (name.size() > kNameMax)
        return "the word is too long for a file name (" + std::to_string(name.size()) +
               " bytes, at most " + std::to_string(kNameMax) + ")";
    if (word.find('/') != std::string_view::npos)
        return "the word contains '/', which no file name can hold";
    return {};
}

std::string WordStore::FindCaseInsensitive(const std::string& fileName) const {
    const std::string dir = DataFolder();
    const long long stamp = Stamp(dir);
    if (stamp != indexStamp_) {
        index_.clear();
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_directory(typeError)) continue;  // a folder is no word file
            const std::string n = it->path().filename().string();
            const std::string key = text::ToUpper(codepage::FromAnsi(n));
            auto [pos, inserted] = index_.emplace(key, n);
            if (!inserted && n < pos->second) pos->second = n;
        }
        // Kept for later lookups only once the folder's time can be trusted
        // to change with the next change; until then each lookup reads anew.
        indexStamp_ = (stamp >= 0 && NowNs() - stamp < kStampTrustNs) ? -1 : stamp;
    }
    const auto it = index_.find(text::ToUpper(codepage::FromAnsi(fileName)));
    return it == index_.end() ? std::string() : it->second;
}

std::string WordStore::WordFilePath(std::string_view word) const {
    const std::string fileName = codepage::ToAnsi(word) + ".dat";
    std::string exact = DataFolder() + "/" + fileName;
    if (!NameProblem(word).empty() || Exists(exact)) return exact;
    const std::string other = FindCaseInsensitive(fileName);
    if (!other.empty() && Exists(DataFolder() + "/" + other)) return DataFolder() + "/" + other;
    return exact;
}

bool WordStore::WordFileExists(std::string_view word) const {
    if (!isSpinnable_(word)) return false;
    std::error_code ec;
    if (!fs::is_directory(DataFolder(), ec)) fs::create_directories(DataFolder(), ec);
    if (!NameProblem(word).empty()) return false;
    return Exists(WordFilePath(word));
}

std::string WordStore::Read(std::string_view word) const {
    return ReadFrom(word, nullptr);
}

std::string WordStore::ReadFrom(std::string_view word, std::string* path) const {
    if (!NameProblem(word).empty()) return {};
    // The word's own name first (one open), the case-insensitive index only on a miss.
    const std::string fileName = codepage::ToAnsi(word) + ".dat";
    const std::string exact = DataFolder() + "/" + fileName;
    if (path) *path = exact;
    int error = 0;
    if (const auto bytes = fileio::ReadFile(exact, &error)) return codepage::FromAnsi(*bytes);
    // A folder under the word's own name is no word file: look further, as
    // WordFilePath does; any other failure is reported.
    if (error != ENOENT && error != EISDIR) return ReadTextFile(exact);
    const std::string other = FindCaseInsensitive(fileName);
    if (other.empty()) return {};
    if (path) *path = DataFolder() + "/" + other;
    return ReadTextFile(DataFolder() + "/" + other);
}

void WordStore::Refresh() const {
    const std::string dir = DataFolder();
    if (!watch_->Watching()) {
        // Nothing kept can be trusted without a watch; start one if the
        // folder is there now, before anything is read again.
        kept_.clear();
        ++generation_;
        anyPerVariant_ = false;
        watch_->Start(dir);
        return;
    }
    const platform::FolderWatch::Changes changes = watch_->Take();
    if (changes.everything) {
        kept_.clear();
        ++generation_;
        anyPerVariant_ = false;
        if (!watch_->Watching()) watch_->Start(dir);
        return;
    }
    if (changes.names.empty() && !anyPerVariant_) return;
    std::unordered_set<std::string> changed;
    for (const std::string& name : changes.names)
        changed.insert(text::ToUpper(codepage::FromAnsi(name)));
    for (auto it = kept_.begin(); it != kept_.end();)
        if (it->second.perVariant || changed.count(it->second.upperFileName)) {
            it = kept_.erase(it);
            ++generation_;
        } else {
            ++it;
        }
    anyPerVariant_ = false;
}

void WordStore::Forget(const std::string& upperFileName) const {
    for (auto it = kept_.begin(); it != kept_.end();)
        if (it->second.upperFileName == upperFileName) {
            it = kept_.erase(it);
            ++generation_;
        } else {
            ++it;
        }
}

const Alternatives& WordStore::Parsed(std::string_view word) const {
    if (const auto it = kept_.find(word); it != kept_.end()) return it->second.alternatives;
    Kept k;
    std::string path;
    k.alternatives = Alternatives::Parse(ReadFrom(word, &path));
    k.upperFileName = text::ToUpper(codepage::FromAnsi(codepage::ToAnsi(word) + ".dat"));
    // A link (symbolic or hard) lets the contents change through a path
    // outside the watched folder: such a word is only kept for this variant.
    struct stat st {};
    k.perVariant = !watch_->Watching() || path.empty() ||
                   (::lstat(path.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || st.st_nlink > 1));
    anyPerVariant_ = anyPerVariant_ || k.perVariant;
    return kept_.emplace(std::string(word), std::move(k)).first->second.alternatives;
}

void WordStore::Write(std::string_view word, const std::string& alternatives) const {
    if (!isSpinnable_(word))
        throw FileError("'" + std::string(word) + "' is not a word that can have alternatives");
    if (const std::string p = NameProblem(word); !p.empty())
        throw FileError("cannot store alternatives for this word: " + p);
    std::error_code ec;
    if (!fs::is_directory(DataFolder(), ec)) {
        fs::create_directories(DataFolder(), ec);
        if (ec)
            throw FileError("cannot create the data folder '" + DataFolder() +
                            "': " + ec.message());
    }
    WriteTextFile(WordFilePath(word), alternatives);
    Forget(text::ToUpper(codepage::FromAnsi(codepage::ToAnsi(word) + ".dat")));
}

std::vector<WordEntry> WordStore::List() const {
    std::vector<WordEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(DataFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string n = it->path().filename().string();
        if (n.size() < 4 || n.compare(n.size() - 4, 4, ".dat") != 0 || n[0] == '.') continue;
        out.push_back({codepage::FromAnsi(n.substr(0, n.size() - 4)), it->file_size(ec), n});
    }
    std::sort(out.begin(), out.end(),
              [](const WordEntry& a, const WordEntry& b) { return a.word < b.word; });
    return out;
}

}  // namespace vm::engine
