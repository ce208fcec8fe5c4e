// SPDX-License-Identifier: MIT
// Plain-text tables for the commands' reports.
#include "table.h"

#include <algorithm>

#include "text.h"

namespace kovra_tool {

// Lays out a table in three passes: it escapes each cell into a copy of the rows, takes for each
// column the widest display_width among its heading and cells, then writes headings and rows
// through one lambda. Widths are measured after escaping because a byte that is not UTF-8 counts
// as one cell raw but prints as four characters.
void Table::print(FILE *stream) const {
    // Cells hold names from cue sheets: they reach the terminal escaped.
    std::vector<std::vector<std::string>> rows;
    for (const auto &row : rows_) {
        std::vector<std::string> &cells = rows.emplace_back();
        for (const std::string &cell : row) {
            cells.push_back(printable(cell));
        }
    }
    std::vector<size_t> widths;
    for (const Column &column : columns_) {
        widths.push_back(display_width(column.heading));
    }
    for (const auto &row : rows) {
        for (size_t index = 0; index < row.size() && index < widths.size(); index++) {
            widths[index] = std::max(widths[index], display_width(row[index]));
        }
    }
    const auto print_row = [&](const std::vector<std::string> &cells) {
        std::string line;
        for (size_t index = 0; index < cells.size() && index < columns_.size(); index++) {
            // The unsigned subtraction cannot wrap, since widths holds the maximum over the
            // headings and these same cells: 3 cells in a column of 8 get 5 spaces.
            const std::string padding(widths[index] - display_width(cells[index]), ' ');
            // Padding after a left-aligned last cell would only leave spaces at the end of the
            // line.
            const bool last = index + 1 == cells.size();
            line += "  ";
            if (columns_[index].right_aligned) {
                line += padding + cells[index];
            } else {
                line += cells[index];
                if (!last) {
                    line += padding;
                }
            }
        }
        line += '\n';
        std::fputs(line.c_str(), stream);
    };
    std::vector<std::string> headings;
    for (const Column &column : columns_) {
        headings.push_back(column.heading);
    }
    print_row(headings);
    for (const auto &row : rows) {
        print_row(row);
    }
}

} // namespace kovra_tool
