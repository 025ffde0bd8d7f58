#include "engine/word_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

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

// The generator keeps each word's parsed alternatives between variants. What
// it gives must never differ from reading every word file afresh: the same
// variants for the same draws, and a word file changed by another program
// between two variants takes effect at the next variant, whatever the way
// it was changed.
namespace {

class WordCacheTest : public EngineFixture {
  protected:
    // Runs a shell command in another process and waits for it to end.
    void OtherProgram(const std::string& command) {
        const std::string full = "cd '" + dir.string() + "' && " + command;
        ASSERT_EQ(std::system(full.c_str()), 0) << command;
    }
    // Forty occurrences of "quick": with the Maximum level a variant that
    // holds none of the word's alternatives is out of reach for the fixed seed.
    void SplitQuick() {
        std::string contents;
        for (int i = 0; i < 40; ++i)
            contents += "quick ";
        Split("Title", contents);
    }
};

bool Holds(const std::string& text, const std::string& word) {
    return text.find(word) != std::string::npos;
}

TEST_F(WordCacheTest, KeptAlternativesGiveTheVariantsOfFreshReads) {
    WordFile("quick", "fast, , rapid ,  swift");
    WordFile("Brown", "dark,tan, ");  // found without regard to case
    WordFile("lazy", "   ");          // blank: the word stays, no draws
    WordFile("jumps", "");
    WordFile("over", "above,\nacross");
    WordFile("apple", "pear");  // "a apple" for the tidy step
    const std::string title = "The Quick brown fox ";
    const std::string contents =
        "The quick brown fox jumps over the lazy dog.\nQuick, BROWN and lazy; a apple over "
        "\xE2\x80\x9Cquick\xE2\x80\x9D (brown) jumps! ";
    for (const char* level : {"Maximum", "Level 2"}) {
        for (const bool tidy : {false, true}) {
            config->cmbCustomizationLevel.Select(level);
            config->chkTidy.value = tidy;
            vm::engine::Engine fresh(dir.string(), *config, fakes.services);
            fresh.readOncePerVariant = false;
            vm::engine::Engine kept(dir.string(), *config, fakes.services);
            fresh.SplitArticle(title, contents);
            kept.SplitArticle(title, contents);
            for (int i = 0; i < 90; ++i) {
                // Midway a word becomes ignored, then the article is split anew.
                if (i == 30) config->lstIgnoreWords.items.push_back({"BROWN"});
                if (i == 60) {
                    fresh.SplitArticle("Lazy quick ", contents + "quick jumps. ");
                    kept.SplitArticle("Lazy quick ", contents + "quick jumps. ");
                }
                ASSERT_EQ(kept.GenerateTitle(), fresh.GenerateTitle()) << level << tidy << i;
                ASSERT_EQ(kept.GenerateContents(), fresh.GenerateContents()) << level << tidy << i;
            }
            config->lstIgnoreWords.items.clear();
            EXPECT_EQ(kept.rng.Draws(), fresh.rng.Draws());
            EXPECT_GT(kept.rng.Draws(), 0u);
        }
    }
}

// Each way another program can change what "quick" reads as, run between
// two variants: before it the variant holds `before`, after it `after` and
// never `before` again.
TEST_F(WordCacheTest, AChangeByAnotherProgramTakesEffectAtTheNextVariant) {
    struct Case {
        const char* what;
        const char* setup;   // run before the first variant
        const char* before;  // a word the first variant holds
        const char* change;  // run between the two variants
        const char* after;   // a word the second variant holds ("" for none but quick)
        bool beforeGone = true;  // the second variant can no longer hold `before`
    };
    const Case cases[] = {
        {"rewritten in place", "printf fast > data/quick.dat", "fast",
         "printf rapid > data/quick.dat", "rapid"},
        {"appended to", "printf fast > data/quick.dat", "fast", "printf ', swift' >> data/quick.dat",
         "swift", false},
        {"written and renamed over it", "printf fast > data/quick.dat", "fast",
         "printf rapid > data/t.tmp && mv data/t.tmp data/quick.dat", "rapid"},
        {"deleted", "printf fast > data/quick.dat", "fast", "rm data/quick.dat", ""},
        {"emptied", "printf fast > data/quick.dat", "fast", ": > data/quick.dat", ""},
        {"renamed away", "printf fast > data/quick.dat", "fast",
         "mv data/quick.dat data/slow.dat", ""},
        {"made where there was none", "printf x > data/other.dat", "", "printf rapid > data/quick.dat",
         "rapid"},
        {"made with other capitals", "printf x > data/other.dat", "", "printf rapid > data/Quick.dat",
         "rapid"},
        {"another case spelling sorts first", "printf fast > data/Quick.dat", "fast",
         "printf rapid > data/QUICK.dat", "rapid"},
        {"a folder put in its place, then a file under other capitals",
         "printf fast > data/quick.dat", "fast",
         "rm data/quick.dat && mkdir data/quick.dat && printf rapid > data/QUICK.dat", "rapid"},
        {"read through a symbolic link whose target changes",
         "printf fast > target && ln -s ../target data/quick.dat", "fast", "printf rapid > target",
         "rapid"},
        {"read through a hard link written elsewhere",
         "printf fast > target && ln target data/quick.dat", "fast", "printf rapid > target",
         "rapid"},
        {"the data folder replaced", "printf fast > data/quick.dat", "fast",
         "mv data old && mkdir data && printf rapid > data/quick.dat", "rapid"},
        {"the data folder removed", "printf fast > data/quick.dat", "fast", "rm -r data", ""},
        {"the application folder's data reached through a renamed parent",
         "mkdir real && mv data real/data && ln -s real/data data && printf fast > data/quick.dat",
         "fast", "mv real gone && mkdir -p real/data && printf rapid > real/data/quick.dat",
         "rapid"},
    };
    config->cmbCustomizationLevel.Select("Maximum");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        OtherProgram(c.setup);
        vm::engine::Engine eng(dir.string(), *config, fakes.services);
        std::string contents;
        for (int i = 0; i < 40; ++i)
            contents += "quick ";
        eng.SplitArticle("Title ", contents);
        const std::string first = eng.GenerateContents();
        if (*c.before) EXPECT_TRUE(Holds(first, c.before)) << first;
        const std::string again = eng.GenerateContents();  // kept alternatives
        if (*c.before) EXPECT_TRUE(Holds(again, c.before)) << again;
        OtherProgram(c.change);
        const std::string second = eng.GenerateContents();
        if (*c.before && c.beforeGone) EXPECT_FALSE(Holds(second, c.before)) << second;
        if (*c.after)
            EXPECT_TRUE(Holds(second, c.after)) << second;
        else
            EXPECT_EQ(second, contents);
    }
}

// More changes than the kernel queues between two variants: the queue
// overflows, the change to "quick" is among the events lost, and every kept
// word is read again.
TEST_F(WordCacheTest, AnOverflowingChangeQueueForgetsEverything) {
    config->cmbCustomizationLevel.Select("Maximum");
    WordFile("quick", "fast");
    WordFile("a", "");
    WordFile("b", "");
    SplitQuick();
    EXPECT_TRUE(Holds(engine->GenerateContents(), "fast"));
    int queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    // Alternating names, so the kernel cannot fold the events into one.
    OtherProgram("/usr/bin/python3 -c \"import os\nfor i in range(" + std::to_string(queued) +
                 "):\n os.utime('data/a.dat' if i % 2 else 'data/b.dat')\n"
                 "open('data/quick.dat','w').write('rapid')\"");
    const std::string second = engine->GenerateContents();
    EXPECT_TRUE(Holds(second, "rapid")) << second;
    EXPECT_FALSE(Holds(second, "fast")) << second;
}

// The store's own writes take effect at the next variant too.
TEST_F(WordCacheTest, TheStoresOwnWriteTakesEffectAtTheNextVariant) {
    config->cmbCustomizationLevel.Select("Maximum");
    WordFile("quick", "fast");
    SplitQuick();
    EXPECT_TRUE(Holds(engine->GenerateContents(), "fast"));
    engine->Store().Write("Quick", "rapid");
    const std::string second = engine->GenerateContents();
    EXPECT_TRUE(Holds(second, "rapid")) << second;
    EXPECT_FALSE(Holds(second, "fast")) << second;
}

}  // namespace
