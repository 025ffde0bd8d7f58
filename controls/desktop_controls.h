#pragma once
// Two more control kinds for window models: a web browser control and a
// picture (the button images under command labels). Header only; plain
// state like the controls of controls.h, mirrored by the views.

#include <string>
#include <utility>
#include <vector>

#include "controls/controls.h"

namespace vm::controls {

// A web browser control. The model asks for navigation and stopping; the
// view performs them and reports the browser's notifications back to the
// model's handlers.
struct WebBrowser : Control {
    std::string locationURL;   // the address asked for last
    int navigateRequests = 0;  // bumped at every Navigate (the view follows the counter)
    int stopRequests = 0;      // bumped at every Stop
    bool silent = false;       // no dialog boxes of its own
    std::vector<std::pair<int, int>> commands;  // browser commands executed (id, option)

    // Asks the browser to load url.
    void Navigate(const std::string& url) {
        locationURL = url;
        ++navigateRequests;
    }
    // Asks the browser to stop loading.
    void Stop() { ++stopRequests; }
    // Records a browser command with its execution option.
    void ExecWB(int command, int option) { commands.emplace_back(command, option); }
};

// A picture that shows one entry of an image list by key.
struct Image : Control {
    std::string picture;  // key of the image-list picture shown
};

}  // namespace vm::controls
