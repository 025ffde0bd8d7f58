#pragma once
// Where the web engine keeps its website data and its cache. Left alone,
// WebKitGTK writes them to $XDG_DATA_HOME/PROGRAM and $XDG_CACHE_HOME/PROGRAM
// (PROGRAM is the book file's name) and nothing removes them; the viewer
// instead points them into its private extraction folder, which goes at exit.

#include <string>

namespace bv::viewer::views {

// Makes every web view created from now on keep its website data in
// folder/data and its cache in folder/cache (folder without a trailing
// '/'). Call before the first web view is made.
void KeepWebDataIn(const std::string& folder);

// The folder given to KeepWebDataIn ("" when none was given).
const std::string& WebDataFolder();

}  // namespace bv::viewer::views
