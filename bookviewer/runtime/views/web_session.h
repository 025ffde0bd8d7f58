#pragma once
// Where the web engine keeps its website data and its cache. Left alone,
// WebKitGTK writes them to $XDG_DATA_HOME/PROGRAM and $XDG_CACHE_HOME/PROGRAM
// (PROGRAM is the book file's name) and nothing removes them. The viewer
// writes nothing that outlives it, so its web views keep both in memory.

namespace bv::viewer::views {

// Makes every web view created from now on keep its website data (storage,
// cookies, HSTS list) and its cache in memory only. Call before the first
// web view is made.
void KeepWebDataInMemory();

// True once KeepWebDataInMemory was called.
bool WebDataInMemory();

}  // namespace bv::viewer::views
