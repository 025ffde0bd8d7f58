#include "shell/frm_splash.h"

#include "platform/program_service.h"
#include "shell/settings_file.h"

namespace vm::shell {

frmSplash::frmSplash(frmMain& main, const platform::Services& services)
    : main_(main), services_(services) {
    lblProduct.caption = engine::kAppTitle;
    lblLoading.caption = "Please wait, loading Verbamill ...";
    Timer1.intervalMs = 3000;
}

frmSplash::~frmSplash() {
    if (timerId_ != 0 && services_.Has<platform::TimerService>())
        services_.Get<platform::TimerService>().Stop(timerId_);
}

void frmSplash::Form_Load() {
    visible = true;
    // 1. the stop request and the settings texts
    main_.engine.bCancelled = true;
    const std::string ini = SettingsFilePath(main_.AppFolder());
    sSupportUrl = ReadINISetting("URL", "SupportUrl", ini);
    // Lines without a value are left out: no contact, no "Please contact  in
    // case ..."; the offline thesaurus (no search address) needs no internet.
    lblSupport.caption =
        sSupportUrl.empty() ? "" : "Please contact " + sSupportUrl + " in case of any problems.";
    lblInternet.caption = ReadINISetting("URL", "ThesaurusUrl", ini).empty()
                              ? ""
                              : "Please make sure that you are connected to the internet.";
    lblCompanyNM.caption = ReadINISetting("COMPANY", "CompanyName", ini);
    lblWebSiteURL.caption = ReadINISetting("URL", "WebSiteUrl", ini);
    // 2. the main window, loaded but not shown
    main_.Form_Load();
    services_.Get<platform::ProgramService>().ProcessPendingEvents();
    // 3. the timer that ends the splash
    Timer1.enabled = true;
    timerId_ = services_.Get<platform::TimerService>().Start(Timer1.intervalMs, true,
                                                             [this] { Timer1_Timer(); });
}

void frmSplash::Timer1_Timer() {
    Timer1.enabled = false;
    if (timerId_ != 0) services_.Get<platform::TimerService>().Stop(timerId_);
    timerId_ = 0;
    main_.Show();
    visible = false;
    closed = true;
}

}  // namespace vm::shell
