/*
 * Connects wx windows to the GTK accessibility tree. It takes each window's native GtkWidget and
 * sets the name and description of its accessible object, or adds a pair of label relationships
 * between two such objects. Null windows, handles or accessible objects are skipped quietly.
 */
#include "controls/wx/accessible.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace vm::views {

namespace {

void Name(GtkWidget* widget, const std::string& name, const std::string& description) {
    if (!widget) return;
    AtkObject* a = gtk_widget_get_accessible(widget);
    if (!a) return;
    atk_object_set_name(a, name.c_str());
    // An empty description leaves any existing description in place rather than clearing it.
    if (!description.empty()) atk_object_set_description(a, description.c_str());
}

}  // namespace

void SetAccessibleName(wxWindow* w, const std::string& name, const std::string& description) {
    if (!w) return;
    // Under wxGTK, GetHandle returns the window's GtkWidget.
    GtkWidget* handle = static_cast<GtkWidget*>(w->GetHandle());
    if (!handle) return;
    Name(handle, name, description);
    // A list or text view lives inside a scrolled window: name the view too.
    if (GTK_IS_SCROLLED_WINDOW(handle)) Name(gtk_bin_get_child(GTK_BIN(handle)), name, description);
}

void SetAccessibleLabel(wxWindow* label, wxWindow* control) {
    if (!label || !control || !label->GetHandle() || !control->GetHandle()) return;
    AtkObject* l = gtk_widget_get_accessible(static_cast<GtkWidget*>(label->GetHandle()));
    AtkObject* c = gtk_widget_get_accessible(static_cast<GtkWidget*>(control->GetHandle()));
    if (!l || !c) return;
    // The relation is added in both directions, so each end reports the link.
    atk_object_add_relationship(l, ATK_RELATION_LABEL_FOR, c);
    atk_object_add_relationship(c, ATK_RELATION_LABELLED_BY, l);
}

}  // namespace vm::views
