// Fuzzes the archive reader: the input is appended to a small stub program
// image and loaded as a book; every page is then decoded in memory and the
// splash image extracted into a private temporary folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bookviewer/runtime/archive/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private temporary folder, removed again when the fuzzer exits.
    struct Folder {
        std::string path;
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder temp{[] {
        std::string f =
            (std::filesystem::temp_directory_path() / ("bv_fuzz_" + std::to_string(::getpid())))
                .string();
        std::filesystem::create_directories(f);
        return f;
    }()};
    const std::string& folder = temp.path;
    std::string bytes =
        "\x7f"
        "ELF stub program";
    bytes.append(reinterpret_cast<const char*>(data), size);
    bv::BookArchive archive;
    archive.SetTempFolder(folder);
    archive.SetMaxDecodedSize(1u << 22);
    archive.OpenMemory(std::move(bytes));
    bv::ProjectContext context;
    if (!archive.LoadBook(context)) return 0;
    std::string content;
    for (std::size_t i = 0; i < context.Pages.size() && i < 64; ++i)
        archive.ReadPage(context, i, content);
    std::string splash;
    if (archive.ExtractSplash(context.Trailer, splash) && !splash.empty())
        std::filesystem::remove(splash);
    return 0;
}
