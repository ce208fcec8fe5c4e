// SPDX-License-Identifier: MIT
// Plain-text tables for the commands' reports: a heading row, then one row per
// entry, columns padded to their widest cell in terminal cells; numbers align
// to the right.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kovra_tool {

class Table {
  public:
    struct Column {
        std::string heading;
        bool right_aligned;
    };

    explicit Table(std::vector<Column> columns) : columns_(std::move(columns)) {}
    // A row holds one cell per column.
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    void print(FILE *stream) const;

  private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

} // namespace kovra_tool
