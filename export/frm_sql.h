#pragma once
// The SQL export window frmSql ("Save as SQL File"): five fields, a save
// dialog, the check of the fields, and the export of n statements from the
// current variant.

#include <functional>
#include <string>

#include "controls/controls.h"
#include "export/batch_hooks.h"
#include "export/main_window_link.h"
#include "export/sql_export.h"
#include "platform/services.h"

namespace vm::exporter {

// The output path of the last SQL export, kept for the whole run (not shown again).
inline std::string sSqlFileName;

class frmSql {
  public:
    // A window that exports from `main`, reaching dialogs, messages and shell open through
    // services.
    frmSql(const platform::Services& services, MainWindowLink& main);

    // Sets the fields to their opening state (count "10", the rest empty).
    void Form_Load();
    // Asks for the file name with the save dialog.
    void lblBrowse_Click();
    // The browse image does what the label does.
    void Image1_Click() { lblBrowse_Click(); }
    // "Create SQL File": checks, writes, and offers to open the file.
    void cmdSave_Click();
    // Closes the window without writing anything.
    void cmdcancel_Click();
    // The cancel image does what the label does.
    void imgCmdCancel_Click() { cmdcancel_Click(); }

    // True when all fields pass; otherwise shows the first failing message.
    bool ValidateSqlInput();
    // Builds the statements and writes sSqlFileName; returns "" or the write error.
    // Sets lastStatements to the number of statements made.
    std::string WriteSqlFile();

    // The statement style chosen in cmbSqlStyle.
    SqlStyle Style() const;

    std::string caption = "Save as SQL File";  // window caption
    controls::Label lblBanner;                 // "Save As SQL File"
    controls::TextBox txtFileName;             // "File Name:"
    controls::TextBox txtTableName;            // "Table Name:"
    controls::TextBox txtTitleFieldName;       // "Title field name:"
    controls::TextBox txtArticleFieldName;     // "Article field name:"
    controls::TextBox txtnoarticletoinsert;    // "No. of article to insert:"
    controls::ComboBox cmbSqlStyle;            // "Statement style:" MySQL or standard quoting
    controls::Label lblBrowse;                 // "Browse"
    controls::Label cmdSave;                   // "Create SQL File"
    controls::Label cmdcancel;                 // "Cancel"
    bool closed = false;                       // the window has been closed
    int lastStatements = 0;                    // statements of the last WriteSqlFile
    // Off by default: regenerate a variant identical to one already exported.
    controls::CheckBox chkSkipRepeats = SkipRepeatsBox();
    // The uniqueness line of the last export, shown in the window under its fields
    // (the confirmation keeps its own wording).
    controls::Label lblUniqueness;
    // Called once the line is set and before the confirmation is asked, so a view
    // shows the line while the question is open (set by the view).
    std::function<void()> refresh;
    BatchHooks batch;               // set by the program to watch the batch

  private:
    const platform::Services& services_;
    MainWindowLink& main_;
    std::string dialogFileName_;  // the name the save dialog last held
};

}  // namespace vm::exporter
