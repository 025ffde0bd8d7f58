/*
 * Checks the splash window's load sequence against the fake services. Form_Load reads the settings
 * file into the splash captions and loads the main window without showing it. It then starts a
 * one-shot timer, and when that timer fires the main window is shown and the splash is hidden and
 * closed.
 */
#include "shell/frm_splash.h"
#include "shell_fixture.h"

namespace {

class FrmSplashTest : public ShellFixture {};

TEST_F(FrmSplashTest, LoadsTheMainWindowAndShowsItWhenTheTimerFires) {
    // Key names differ in case from one another, and the WebSiteUrl value has spaces on both
    // sides, so the expectations below also cover case-blind lookup and trimming.
    WriteFile("SETTINGS.INI",
              "[url]\nsupporturl=help@example.com\nWebSiteUrl = www.example.com \n"
              "BANNER_URL=http://127.0.0.1:9/b\nThesaurusUrl=http://127.0.0.1:9/search?q=\n[COMPANY]\nCompanyName=Example Ltd\n");
    MakeMain();
    // MakeMain has already loaded the main window and left bCancelled true. Clearing both lets the
    // checks below show that Form_Load itself sets them again.
    main->loaded = false;
    main->engine.bCancelled = false;
    vm::shell::frmSplash splash(*main, fakes.services);
    // The pump count is taken before Form_Load so the check further down can show that exactly one
    // message pump ran during the load.
    const int pumps = fakes.program.pumps;
    splash.Form_Load();

    EXPECT_TRUE(main->engine.bCancelled);
    EXPECT_EQ(splash.sSupportUrl, "help@example.com");
    EXPECT_EQ(splash.lblSupport.caption,
              "Please contact help@example.com in case of any problems.");
    EXPECT_EQ(splash.lblCompanyNM.caption, "Example Ltd");
    EXPECT_EQ(splash.lblWebSiteURL.caption, "www.example.com");
    EXPECT_EQ(splash.lblProduct.caption, "Verbamill");
    EXPECT_EQ(splash.lblLoading.caption, "Please wait, loading Verbamill ...");
    EXPECT_EQ(splash.lblInternet.caption,
              "Please make sure that you are connected to the internet.");
    // The main window is loaded (the banner is loading) but not shown yet.
    EXPECT_TRUE(main->loaded);
    EXPECT_EQ(main->WebBrowser1.locationURL, "http://127.0.0.1:9/b");
    EXPECT_FALSE(main->visible);
    EXPECT_EQ(fakes.program.pumps - pumps, 1);
    ASSERT_EQ(desktop.timers.running.size(), 1u);
    // The one running timer; its id is kept so the test can fire that timer by hand.
    const auto& [id, timer] = *desktop.timers.running.begin();
    EXPECT_EQ(timer.intervalMs, 3000);
    EXPECT_TRUE(timer.oneShot);
    EXPECT_TRUE(splash.visible);

    // Firing the 3000 ms one-shot timer shows the main window, hides and closes the splash,
    // disables Timer1 and leaves no timer running.
    desktop.timers.Fire(id);
    EXPECT_TRUE(main->visible);
    EXPECT_FALSE(splash.visible);
    EXPECT_TRUE(splash.closed);
    EXPECT_FALSE(splash.Timer1.enabled);
    EXPECT_TRUE(desktop.timers.running.empty());
}

// No SETTINGS.INI is written here, so every setting reads as empty text.
TEST_F(FrmSplashTest, WithoutSettingsFileTheTextsAreEmpty) {
    MakeMain();
    vm::shell::frmSplash splash(*main, fakes.services);
    splash.Form_Load();
    // No contact and the offline thesaurus: neither line is shown half empty.
    EXPECT_EQ(splash.lblSupport.caption, "");
    EXPECT_EQ(splash.lblInternet.caption, "");
    EXPECT_EQ(splash.lblCompanyNM.caption, "");
    EXPECT_EQ(splash.lblWebSiteURL.caption, "");
    EXPECT_EQ(main->WebBrowser1.locationURL, "");
    // FireAll fires whatever timers are running, which shows that the main window still appears
    // when there are no settings.
    desktop.timers.FireAll();
    EXPECT_TRUE(main->visible);
}

}  // namespace
