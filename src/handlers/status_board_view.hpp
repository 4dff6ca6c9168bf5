// The board the timer and schedule status pages share (templates/partials/status-board.html):
// the navigation card with its count, the page's table, and the recent actions.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "automation/recent_actions.hpp"
#include "handlers/template_registry.hpp"

namespace ctemplate {
class TemplateDictionary;
}

namespace vyrn::handlers {

// The status pages list this many of the newest recent actions, whatever the log keeps.
inline constexpr std::size_t kRecentActionsShown = 20;

// A table of the board: a card with its title, the columns and a row template of cells.
struct BoardTable {
    std::string_view icon;  // the Bootstrap icon before the title, without "bi-"
    std::string_view title;
    std::span<const std::string_view> columns;  // the column headings
    std::string_view rowFile;                   // the template file holding the row template
    std::string_view rowTemplate;               // its named template of one row's cells
    std::string_view emptyTitle = {};           // without rows: these texts in place of the table
    std::string_view emptyText = {};
};

// A status page's board.
struct StatusBoard {
    std::string_view backPage;    // the page the board belongs to: "/timers.html"
    std::string_view backLabel;   // "Timers", after "Back to"
    std::string_view selfPage;    // its own address, for the Refresh link
    std::string_view countLabel;  // the count badge's word, before the count
    BoardTable table;
};

// Fills one row's cells, the template's own dictionary.
using RowFiller = std::function<void(std::size_t row, ctemplate::TemplateDictionary& cells)>;

// Places the board at {{>STATUS_BOARD}} in the page's content: its login prompt for a visitor,
// else the card counting `rows`, the table's rows and the recent actions (nothing when there are
// none).
void includeStatusBoard(TemplateRegistry& templates, ctemplate::TemplateDictionary& content, const StatusBoard& board,
                        bool isAuthUser, std::size_t rows, const RowFiller& fillRow,
                        const std::vector<automation::RecentAction>& recentActions);

}  // namespace vyrn::handlers
