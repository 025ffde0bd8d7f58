/*
 * Runs the SQL export window: Browse fills the file name from a save dialog, and Create SQL File
 * checks the five fields, writes the statements through WriteSqlStatements and reports the
 * outcome. The target path travels through the shared sSqlFileName, which both Browse and Create
 * SQL File set; the save uses whatever the file box holds when clicked. Form_Load resets the text
 * fields but leaves the chosen style. The closed flag is raised by Cancel or by opening the saved
 * file.
 */
#include "export/frm_sql.h"

#include "common/numeric.h"
#include "engine/config_page.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/shell_open_service.h"

namespace vm::exporter {

frmSql::frmSql(const platform::Services& services, MainWindowLink& main)
    : services_(services), main_(main) {
    lblBanner.caption = "Save As SQL File";
    lblBrowse.caption = "Browse";
    cmdSave.caption = "Create SQL File";
    cmdcancel.caption = "Cancel";
    cmbSqlStyle.items = {"MySQL / MariaDB (double quotes, backslash escapes)",
                         "Standard SQL (single quotes)"};
    // Index 0 is the MySQL style; Style treats every index except 1 as MySQL.
    cmbSqlStyle.listIndex = 0;
}

void frmSql::Form_Load() {
    txtFileName.text.clear();
    txtTableName.text.clear();
    txtTitleFieldName.text.clear();
    txtArticleFieldName.text.clear();
    txtnoarticletoinsert.text = "10";
    closed = false;
}

void frmSql::lblBrowse_Click() {
    sSqlFileName.clear();
    platform::FileDialogRequest req;
    req.title = "Save this content";
    req.filter = "*.sql Files|*.sql|*.* All Files|*.*";
    req.defaultExt = "sql";
    req.fileName = dialogFileName_;
    if (auto chosen = services_.Get<platform::FileDialogService>().ShowSave(req))
        dialogFileName_ = *chosen;
    // A cancelled dialog still hands over the name it last held.
    sSqlFileName = dialogFileName_;
    // Shown in the box because cmdSave_Click reads the box, not the dialog name.
    txtFileName.text = dialogFileName_;
}

SqlStyle frmSql::Style() const {
    return cmbSqlStyle.listIndex == 1 ? SqlStyle::Standard : SqlStyle::MySql;
}

bool frmSql::ValidateSqlInput() {
    const auto problem =
        SqlInputProblem(txtFileName.text, txtTableName.text, txtTitleFieldName.text,
                        txtArticleFieldName.text, txtnoarticletoinsert.text);
    if (!problem) return true;
    services_.Get<platform::MessageService>().Show(
        {"Message", *problem, platform::Buttons::Ok, platform::Icon::Information, 1});
    return false;
}

std::string frmSql::WriteSqlFile() {
    // When ParseCount yields no value, n is 0, so no statement is made and the zero-count message
    // follows.
    const int n = numeric::ParseCount(txtnoarticletoinsert.text, -32768, 32767).value_or(0);
    // Each statement goes to the file as it is made; with no statement no
    // file is created or changed.
    const SqlFileResult sql =
        WriteSqlStatements(main_, sSqlFileName, txtTableName.text, txtTitleFieldName.text,
                           txtArticleFieldName.text, n, Style());
    lastStatements = sql.statements;
    return sql.error;
}

void frmSql::cmdSave_Click() {
    if (!ValidateSqlInput()) return;
    // Editing the box after browsing changes the target.
    sSqlFileName = txtFileName.text;
    // The skip-repeats choice is handed to the batch before any statement is made; Report
    // afterwards gives the uniqueness line.
    batch.Begin(chkSkipRepeats.value);
    const std::string error = WriteSqlFile();
    lblUniqueness.caption = batch.Report();
    if (refresh) refresh();
    auto& messages = services_.Get<platform::MessageService>();
    // A write error wins over the zero-statement message, and no open prompt follows.
    if (!error.empty()) {
        messages.Show(
            {engine::kAppTitle, error, platform::Buttons::Ok, platform::Icon::Critical, 1});
        return;
    }
    if (lastStatements == 0) {
        messages.Show({engine::kAppTitle,
                       "No statement was made (the count is 0 or less, or every title was "
                       "empty), so no file was written.",
                       platform::Buttons::Ok, platform::Icon::Information, 1});
        return;
    }
    const platform::Answer a =
        messages.Show({engine::kAppTitle,
                       "File Saved as " + sSqlFileName + "\r\n" + "Do you want to open it?",
                       platform::Buttons::YesNo, platform::Icon::Information, 1});
    if (a == platform::Answer::Yes) {
        services_.Get<platform::ShellOpenService>().Open(sSqlFileName);
        // Only Yes closes the window; No leaves it open for another export.
        closed = true;
    }
}

void frmSql::cmdcancel_Click() {
    closed = true;
}

}  // namespace vm::exporter
