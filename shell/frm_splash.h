#pragma once
// frmSplash: the program's first window. It shows the product name and
// three texts of the settings file, loads the main window without showing
// it, and 3000 ms later shows the main window and closes itself.

#include <string>

#include "controls/controls.h"
#include "platform/services.h"
#include "platform/timer_service.h"
#include "shell/frm_main.h"

namespace vm::shell {

class frmSplash {
  public:
    // A splash window that loads and later shows main; the timer comes from services.
    frmSplash(frmMain& main, const platform::Services& services);
    ~frmSplash();
    frmSplash(const frmSplash&) = delete;
    frmSplash& operator=(const frmSplash&) = delete;

    // Loading: stop request set, settings texts shown, main window loaded,
    // pending events processed, Timer1 started.
    void Form_Load();
    // Timer1 fired: shows the main window and closes the splash window.
    void Timer1_Timer();

    std::string sSupportUrl;        // the support contact from the settings file
    controls::Label lblProduct;     // "Verbamill" in large letters
    controls::Label lblLoading;     // "Please wait, loading Verbamill ..."
    controls::Label lblInternet;    // "Please make sure that you are connected to the internet."
    controls::Label lblSupport;     // "Please contact " + sSupportUrl + " in case of any problems."
    controls::Label lblCompanyNM;   // CompanyName
    controls::Label lblWebSiteURL;  // WebSiteUrl
    controls::Timer Timer1;         // 3000 ms, ends the splash window
    bool visible = false;           // shown
    bool closed = false;            // unloaded

  private:
    frmMain& main_;
    const platform::Services& services_;
    platform::TimerService::TimerId timerId_ = 0;
};

}  // namespace vm::shell
