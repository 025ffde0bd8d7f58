#include "synonyms/lookup_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "local_http_server.h"

namespace vm::synonyms {
namespace {

TEST(LookupCommand, PrintsEntriesThenResultFromALocalServer) {
    testing::LocalHttpServer server;
    server.Add("/search?q=Walk",
               testing::Route{200, "text/html",
                              "<div>Main Entry: walk</div><div>Part of Speech: verb</div>"
                              "<div>Definition: go</div><div>Synonyms: amble, hike</div>"});
    const std::string dir = ::testing::TempDir() + "/lookup_cmd";
    std::filesystem::create_directories(dir);
    std::ostringstream out, err;
    EXPECT_EQ(RunLookupCommand(dir, server.Base() + "/search?q=", "Walking", out, err), 0)
        << err.str();
    EXPECT_EQ(out.str(), "entry: walking\tambling, hiking\nresult: ambling, hiking\n");
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/search?q=Walking", "/search?q=Walk"}));

    // The address of SETTINGS.INI is used without an override; nothing found exits 1.
    std::ofstream(dir + "/SETTINGS.INI")
        << "[URL]\nThesaurusUrl=" << server.Base() << "/search?q=\n";
    std::ostringstream out2, err2;
    EXPECT_EQ(RunLookupCommand(dir, "", "quick", out2, err2), 1);
    EXPECT_EQ(out2.str(), "result: \n");
    EXPECT_NE(err2.str().find("404"), std::string::npos) << err2.str();

    std::ostringstream out3, err3;
    EXPECT_EQ(RunLookupCommand(dir, "http://127.0.0.1:1/find", "x", out3, err3), 2);
    EXPECT_NE(err3.str().find("search?q="), std::string::npos);
    EXPECT_EQ(RunLookupCommand(dir, "", "", out3, err3), 2);
    std::filesystem::remove_all(dir);
}

TEST(LookupCommand, StoreWritesTheResultIntoTheWordStore) {
    testing::LocalHttpServer server;
    server.Add("/search?q=walk",
               testing::Route{200, "text/html",
                              "<div>Main Entry: walk</div><div>Part of Speech: verb</div>"
                              "<div>Definition: go</div><div>Synonyms: amble, hike</div>"});
    const std::string dir = ::testing::TempDir() + "/lookup_store";
    std::filesystem::create_directories(dir);
    std::ostringstream out, err;
    EXPECT_EQ(RunLookupCommand(dir, server.Base() + "/search?q=", "walk", out, err, true), 0)
        << err.str();
    std::ifstream stored(dir + "/data/walk.dat");
    std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "amble, hike");
    // A word that can never have alternatives is refused before anything is looked up.
    EXPECT_EQ(RunLookupCommand(dir, server.Base() + "/search?q=", "it", out, err, true), 2);
    std::filesystem::remove_all(dir);
}

TEST(LookupCommand, StemRetriesShareTheWaitLimit) {
    // A page that never comes: the stem retries ("walking", "walk") would each
    // wait the whole limit again. The lookup's fetches share one wait limit,
    // so once the first one has used it up nothing else is fetched.
    testing::LocalHttpServer server;
    testing::Route never;
    never.never = true;
    server.Add("/search?q=walkings", never);
    const std::string dir = ::testing::TempDir() + "/lookup_deadline";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/SETTINGS.INI") << "[URL]\nThesaurusTimeout=1\n";
    std::ostringstream out, err;
    EXPECT_EQ(RunLookupCommand(dir, server.Base() + "/search?q=", "walkings", out, err), 1);
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/search?q=walkings"}));
    EXPECT_FALSE(err.str().empty()) << "the reason is reported";
    // Pages that come but hold nothing: each shorter word is fetched once.
    std::ostringstream out2, err2;
    EXPECT_EQ(RunLookupCommand(dir, server.Base() + "/find/search?q=", "walkings", out2, err2), 1);
    const auto requests = server.Requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.end()),
              (std::vector<std::string>{"/find/search?q=walkings", "/find/search?q=walking",
                                        "/find/search?q=walk"}));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vm::synonyms
