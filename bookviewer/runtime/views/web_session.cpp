#include "bookviewer/runtime/views/web_session.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

// wxWebView (3.2, WebKitGTK) makes its browser with webkit_web_view_new(),
// which uses WebKit's default web context, and it configures that context
// (its page extension) through webkit_web_context_get_default(). The default
// context keeps its website data and cache under the user's XDG data and
// cache folders, and wxWebView offers no way to choose another. This program
// therefore defines both functions itself: the dynamic linker binds the web
// view library's calls to these definitions, which hand out one web context
// with an ephemeral website data manager (nothing on disk). Until the viewer
// asks for that they pass the calls on to WebKit.
//
// WebKit is reached through GObject only (type names and properties), so no
// WebKit headers are needed; the functions are looked up at run time in the
// WebKit library that wxWebView has loaded.

namespace bv::viewer::views {

namespace {

bool& InMemory() {
    static bool inMemory = false;
    return inMemory;
}

GType TypeNamed(const char* getter) {
    auto get = reinterpret_cast<GType (*)()>(::dlsym(RTLD_DEFAULT, getter));
    return get != nullptr ? get() : G_TYPE_INVALID;
}

// The web context of every web view of this program, made on first use.
GObject* OwnContext() {
    static GObject* context = nullptr;
    if (context != nullptr) return context;
    const GType managerType = TypeNamed("webkit_website_data_manager_get_type");
    const GType contextType = TypeNamed("webkit_web_context_get_type");
    if (managerType == G_TYPE_INVALID || contextType == G_TYPE_INVALID) return nullptr;
    GObject* manager = G_OBJECT(g_object_new(managerType, "is-ephemeral", TRUE, nullptr));
    context = G_OBJECT(g_object_new(contextType, "website-data-manager", manager, nullptr));
    g_object_unref(manager);
    return context;
}

template <class Fn>
Fn WebKitsOwn(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void KeepWebDataInMemory() {
    InMemory() = true;
}

bool WebDataInMemory() {
    return InMemory();
}

}  // namespace bv::viewer::views

extern "C" {

// Replaces WebKit's function of the same name for the web view library (see above).
__attribute__((visibility("default"))) void* webkit_web_context_get_default() {
    if (bv::viewer::views::WebDataInMemory()) {
        if (GObject* own = bv::viewer::views::OwnContext(); own != nullptr) return own;
    }
    static auto webkits = bv::viewer::views::WebKitsOwn<void* (*)()>("webkit_web_context_get_default");
    return webkits != nullptr ? webkits() : nullptr;
}

// Replaces WebKit's function of the same name for the web view library (see above).
__attribute__((visibility("default"))) GtkWidget* webkit_web_view_new() {
    if (bv::viewer::views::WebDataInMemory()) {
        const GType viewType = bv::viewer::views::TypeNamed("webkit_web_view_get_type");
        GObject* own = bv::viewer::views::OwnContext();
        if (viewType != G_TYPE_INVALID && own != nullptr)
            return GTK_WIDGET(g_object_new(viewType, "web-context", own, nullptr));
    }
    static auto webkits = bv::viewer::views::WebKitsOwn<GtkWidget* (*)()>("webkit_web_view_new");
    return webkits != nullptr ? webkits() : nullptr;
}

}  // extern "C"
