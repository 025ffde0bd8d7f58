#include "engine/word_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "engine/text_file.h"
#include "engine_fixture.h"

namespace fs = std::filesystem;

class WordStoreTest : public EngineFixture {
  protected:
    const vm::engine::WordStore& store() { return engine->Store(); }
};

TEST_F(WordStoreTest, ThreeStates) {
    EXPECT_FALSE(store().WordFileExists("quick"));
    EXPECT_TRUE(fs::is_directory(dir / "data"));  // created on demand
    store().Write("quick", "");
    EXPECT_TRUE(store().WordFileExists("quick"));
    EXPECT_EQ(fs::file_size(dir / "data" / "quick.dat"), 0u);
    store().Write("quick", "fast, rapid");
    EXPECT_EQ(store().Read("quick"), "fast, rapid");
    EXPECT_EQ(vm::engine::ReadTextFile((dir / "data" / "quick.dat").string()), "fast, rapid");
}

TEST_F(WordStoreTest, UnspinnableWordsAreNeverLookedUpOrWritten) {
    WordFile("the", "a, an");
    EXPECT_FALSE(store().WordFileExists("the"));
    EXPECT_THROW(store().Write("the", "x"), vm::engine::FileError);
    EXPECT_THROW(store().Write("1999", "x"), vm::engine::FileError);
    fs::remove_all(dir / "data");
    EXPECT_FALSE(store().WordFileExists("the"));
    EXPECT_FALSE(fs::exists(dir / "data"));  // the folder is not touched for such words
}

TEST_F(WordStoreTest, OneFilePerWordRegardlessOfCase) {
    config->cmbIgnoreWords.Select("2 Letters");
    store().Write("The", "a, this");
    EXPECT_EQ(store().Read("the"), "a, this");
    store().Write("THE", "that");
    EXPECT_EQ(store().List().size(), 1u);
    EXPECT_EQ(store().Read("The"), "that");
}

TEST_F(WordStoreTest, CaseInsensitiveLookupFindsFilesMadeElsewhere) {
    WordFile("Quick", "fast");  // made with a capital, as on another system
    EXPECT_TRUE(store().WordFileExists("quick"));
    EXPECT_TRUE(store().WordFileExists("QUICK"));
    EXPECT_EQ(store().Read("qUiCk"), "fast");
    store().Write("quick", "rapid");  // replaces the same file, no second one
    EXPECT_EQ(store().List().size(), 1u);
    EXPECT_EQ(store().Read("QUICK"), "rapid");
    EXPECT_TRUE(fs::exists(dir / "data" / "Quick.dat"));
    // A file added later by another program is seen at the next lookup.
    WordFile("\xC3\x89T\xC3\x89S", "summers");
    EXPECT_EQ(store().Read("\xC3\xA9t\xC3\xA9s"), "summers");
    // And a removed one is gone.
    fs::remove(dir / "data" / "Quick.dat");
    EXPECT_FALSE(store().WordFileExists("quick"));
}

TEST_F(WordStoreTest, ReadingKeepsLineBreaksAndEmptyEntries) {
    WordFile("quick", "fast,quick,\r\n");
    EXPECT_EQ(store().Read("quick"), "fast,quick,\r\n");
    EXPECT_EQ(vm::engine::ReadTextFile((dir / "missing.txt").string()), "");
}

// A folder that happens to carry a word file's name is no word file: every
// reader agrees with WordFileExists, and the generator keeps the word.
TEST_F(WordStoreTest, AFolderNamedLikeAWordFileIsNoWordFile) {
    fs::create_directories(dir / "data" / "quick.dat");
    EXPECT_FALSE(store().WordFileExists("quick"));
    EXPECT_EQ(store().Read("quick"), "");
    config->cmbCustomizationLevel.Select("Maximum");
    Split("quick quick", "quick");
    EXPECT_EQ(engine->GenerateTitle(), "quick quick");
    EXPECT_EQ(engine->GenerateContents(), "quick ");
    // A file with other capitals still serves the word, also beside another
    // folder whose name sorts before it.
    fs::create_directories(dir / "data" / "QUICK.dat");
    WordFile("Quick", "fast");
    EXPECT_TRUE(store().WordFileExists("quick"));
    EXPECT_EQ(store().Read("quick"), "fast");
    store().Write("quick", "rapid");  // into that file, not the folder
    EXPECT_EQ(vm::engine::ReadTextFile((dir / "data" / "Quick.dat").string()), "rapid");
}

TEST_F(WordStoreTest, NamesTheFileSystemCannotHoldGiveAClearError) {
    const std::string longWord(300, 'a');
    EXPECT_FALSE(store().NameProblem(longWord).empty());
    EXPECT_FALSE(store().WordFileExists(longWord));
    EXPECT_EQ(store().Read(longWord), "");
    try {
        store().Write(longWord, "x");
        FAIL() << "expected a FileError";
    } catch (const vm::engine::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
    }
    const std::string withNul("ab\0cd", 5);
    EXPECT_THROW(store().Write(withNul, "x"), vm::engine::FileError);
    // A backslash stays an ordinary character of the name: no subfolder.
    store().Write("back\\slash", "x");
    EXPECT_TRUE(fs::exists(dir / "data" / "back\\slash.dat"));
}

TEST_F(WordStoreTest, AWriteThatFailsLeavesTheOldFile) {
    store().Write("quick", "fast");
    // The data folder is replaced by a file: no write can succeed there.
    fs::rename(dir / "data", dir / "data.old");
    { std::ofstream(dir / "data") << "x"; }
    EXPECT_THROW(store().Write("quick", "rapid"), vm::engine::FileError);
    fs::remove(dir / "data");
    fs::rename(dir / "data.old", dir / "data");
    EXPECT_EQ(store().Read("quick"), "fast");
}

// Where the file system's clock is coarse, a file added in the same tick as the
// folder's last change leaves the folder's time as it was. Such a file must
// still be found, or a second file for the same word would be written. The
// folder's time is set by hand here to show that case on any clock.
TEST_F(WordStoreTest, AFileAddedWithoutAFolderTimeChangeIsStillFound) {
    WordFile("other", "x");
    const std::string data = (dir / "data").string();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, now};
    ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
    EXPECT_EQ(store().Read("brown"), "");  // reads the folder's names
    WordFile("Brown", "fast");             // by another program, in the same tick
    ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
    EXPECT_EQ(store().Read("brown"), "fast");
    store().Write("brown", "rapid");
    EXPECT_EQ(store().List().size(), 2u);
    EXPECT_EQ(store().Read("BROWN"), "rapid");
}
