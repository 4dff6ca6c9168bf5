/*
 * Fills the template dictionaries of the board that status pages share. includeStatusBoard places
 * the frame and then uses fillTable for up to two tables: the page's own, whose cells the caller's
 * RowFiller writes, and the recent actions, whose cells are written here. Since a table's shape
 * comes as data and its cells through a callback, fillTable needs to know nothing of the row's
 * type.
 */
#include "handlers/status_board_view.hpp"

#include <ctemplate/template.h>

#include <array>
#include <string>

#include "handlers/render.hpp"

namespace vyrn::handlers {

namespace {

constexpr std::string_view kBoardFile = "templates/partials/status-board.html";

// Must keep the order of the cells in the RecentActionRow template.
constexpr std::array<std::string_view, 5> kRecentActionColumns = {"Time", "Name", "Action", "Target", "Status"};
// The texts for an empty table are left out because this table is never placed without rows.
constexpr BoardTable kRecentActionsTable{"clock-history", "Recent Actions", kRecentActionColumns,
                                         "templates/partials/recent-actions.html", "RecentActionRow"};

// Shows either NO_ROWS or HAS_ROWS. Without rows it returns early, so neither headings nor
// `fillRow` are reached.
void fillTable(TemplateRegistry& templates, ctemplate::TemplateDictionary& table, const BoardTable& shape,
               std::size_t rows, const RowFiller& fillRow) {
    // The dictionary copies the value, so a temporary string is enough here and below.
    table.SetValue("TABLE_ICON", std::string(shape.icon));
    table.SetValue("TABLE_TITLE", std::string(shape.title));
    if (rows == 0) {
        table.SetValue("EMPTY_TITLE", std::string(shape.emptyTitle));
        table.SetValue("EMPTY_TEXT", std::string(shape.emptyText));
        table.ShowSection("NO_ROWS");
        return;
    }
    table.ShowSection("HAS_ROWS");
    for (auto column : shape.columns)
        table.AddSectionDictionary("COLUMN")->SetValue("COLUMN_NAME", std::string(column));
    for (std::size_t i = 0; i < rows; ++i) {
        auto* row = table.AddSectionDictionary("ROW");
        // The filler writes to the dictionary of the included cell template, not to ROW itself.
        fillRow(i, includeNamedTemplate(templates, *row, shape.rowFile, shape.rowTemplate, "ROW_CELLS"));
    }
}

void fillRecentAction(ctemplate::TemplateDictionary& cells, const automation::RecentAction& action) {
    cells.SetValue("ACTION_TIME", action.Timestamp);
    cells.SetValue("ACTION_NAME", action.TimerId);
    cells.SetValue("ACTION", action.Action);
    // An action without a rule group gets NO_TARGET, so the template can show a substitute instead
    // of a blank cell.
    if (action.RuleGroup.empty()) {
        cells.ShowSection("NO_TARGET");
    } else {
        cells.SetValueAndShowSection("ACTION_TARGET", action.RuleGroup, "HAS_TARGET");
    }
    cells.ShowSection(action.Success ? "ACTION_SUCCEEDED" : "ACTION_FAILED");
}

}  // namespace

void includeStatusBoard(TemplateRegistry& templates, ctemplate::TemplateDictionary& content, const StatusBoard& board,
                        bool isAuthUser, std::size_t rows, const RowFiller& fillRow,
                        const std::vector<automation::RecentAction>& recentActions) {
    // Included before the login check, because the visitor's login prompt is part of this same
    // partial.
    auto& dict = includeNamedTemplate(templates, content, kBoardFile, "StatusBoard");
    if (!isAuthUser) return;  // the login prompt only
    dict.ShowSection("BOARD");
    dict.SetValue("BACK_PAGE", std::string(board.backPage));
    dict.SetValue("BACK_LABEL", std::string(board.backLabel));
    dict.SetValue("SELF_PAGE", std::string(board.selfPage));
    dict.SetValue("COUNT_LABEL", std::string(board.countLabel));
    // Counts the rows of the page's table; the recent actions are not part of it.
    dict.SetIntValue("COUNT", static_cast<long>(rows));
    fillTable(templates, includeNamedTemplate(templates, dict, kBoardFile, "BoardTable"), board.table, rows, fillRow);
    if (recentActions.empty()) return;
    fillTable(templates, includeNamedTemplate(templates, dict, kBoardFile, "BoardTable", "RECENT_ACTIONS"),
              kRecentActionsTable, recentActions.size(),
              [&](std::size_t i, ctemplate::TemplateDictionary& cells) { fillRecentAction(cells, recentActions[i]); });
}

}  // namespace vyrn::handlers
