// The verify page's uniqueness line and the spintax export command of the main window.
#include "shell_fixture.h"

namespace {

// SetUp writes a settings file with a BANNER_URL before MakeMain, so Form_Load finds a banner
// address.
class MainSpintax : public ShellFixture {
  protected:
    void SetUp() override {
        WriteFile("SETTINGS.INI", "[URL]\nBANNER_URL=http://127.0.0.1:9/banner.html\n");
        MakeMain();
    }
    // Next runs the token pass, and Ok in the suggestions window brings up the verify page with a
    // variant.
    void GoToVerify(const std::string& title, const std::string& contents) {
        main->txtTitle.text = title;
        main->txtArticle.text = contents;
        main->cmdNext_Click();
        suggestions->cmdOk_Click();
    }
};

TEST_F(MainSpintax, VerifyPageShowsChangeAndDistinctVariants) {
    WordFile("quick", "fast, rapid");
    WordFile("brown", "dark");
    main->config.cmbCustomizationLevel.Select("Maximum");
    GoToVerify("Title", "the quick brown fox");
    // 3 texts for "quick", 2 for "brown": 6 variants.
    const std::string& line = main->lblUniqueness.caption;
    EXPECT_NE(line.find("the article can give 6 distinct variants."), std::string::npos) << line;
    // The line must begin with the change share; rfind at position 0 tests for a prefix.
    EXPECT_EQ(line.rfind("This variant changes ", 0), 0u);
    // The share follows the variant shown.
    for (int k = 0; k < 20; ++k) {
        // Over twenty variants, "0.0 %" must appear exactly when the contents are the original
        // words plus the blank Next appended.
        main->cmdVerifyTryAgain_Click();
        const bool same = main->txtVerifyContents.text == "the quick brown fox ";
        EXPECT_EQ(line.find("changes 0.0 %") != std::string::npos, same) << line;
    }
}

TEST_F(MainSpintax, SpintaxCommandIsAnOutputCommand) {
    int opened = 0;
    main->outputs.openSpintaxExport = [&] { ++opened; };
    EXPECT_EQ(main->lblSaveAsSpintax.caption, "SaveAs Spintax");
    // Before Next the output commands are off, so neither the label nor its image is handled.
    EXPECT_FALSE(main->Click("lblSaveAsSpintax"));
    EXPECT_FALSE(main->Click("imgSaveAsSpintax"));
    GoToVerify("Title", "Contents");
    EXPECT_TRUE(main->Click("lblSaveAsSpintax"));
    EXPECT_TRUE(main->Click("imgSaveAsSpintax"));
    EXPECT_EQ(opened, 2);
    main->MouseMove("lblSaveAsSpintax");
    EXPECT_EQ(main->imgSaveAsSpintax.picture, vm::shell::kButtonBlueHover);
    // Moving over the button frame puts the plain image back.
    main->MouseMove("fraButtons");
    EXPECT_EQ(main->imgSaveAsSpintax.picture, vm::shell::kButtonBlue);
    // Go Back turns it off with the other output commands.
    main->cmdNext_Click();
    EXPECT_FALSE(main->lblSaveAsSpintax.enabled);
    EXPECT_FALSE(main->imgSaveAsSpintax.enabled);
}

}  // namespace
