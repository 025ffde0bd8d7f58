#pragma once
// The wx views of the SQL and RSS export windows. Each runs its window
// modally over parent, on a model the caller made (and loads it first).

class wxWindow;

namespace vm::exporter {
class frmSql;
class frmSaveXml;
}  // namespace vm::exporter

namespace vm::exporter::views {

// Shows frmSql modally until the model closes or the user closes the window.
void ShowSqlWindow(wxWindow* parent, frmSql& model);
// Shows frmSaveXml modally until the model closes or the user closes the window.
void ShowSaveXmlWindow(wxWindow* parent, frmSaveXml& model);

}  // namespace vm::exporter::views
