// displayformat-book TABLE OUT.xlsx
//
// Writes the pairs of the display-format table into a workbook, one pair a
// row in column A, so a spreadsheet program can show each value in its
// format. The table's lines are tab-separated: code, kind, value, expected
// text (ignored here); lines starting with "//" are comments. Kind n is a
// number, s a text, b a logical (1 or 0). A code "builtin:N" picks the
// built-in number format N.
//
// The column is made wide so no shown text is cut to the column width.

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: displayformat-book TABLE OUT.xlsx\n");
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::fprintf(stderr, "displayformat-book: cannot read %s\n", argv[1]);
        return 1;
    }
    lxw_workbook *book = workbook_new(argv[2]);
    if (!book) {
        std::fprintf(stderr, "displayformat-book: cannot create %s\n", argv[2]);
        return 1;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    worksheet_set_column(sheet, 0, 0, 120, nullptr);
    std::map<std::string, lxw_format *> formats;
    lxw_row_t row = 0;
    std::string line;
    int status = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        const std::vector<std::string> f = split(line);
        if (f.size() < 3) {
            std::fprintf(stderr, "displayformat-book: short line: %s\n", line.c_str());
            status = 1;
            continue;
        }
        lxw_format *&format = formats[f[0]];
        if (!format) {
            format = workbook_add_format(book);
            if (f[0].rfind("builtin:", 0) == 0)
                format_set_num_format_index(format, uint8_t(std::atoi(f[0].c_str() + 8)));
            else
                format_set_num_format(format, f[0].c_str());
        }
        const std::string &kind = f[1], &value = f[2];
        if (kind == "n")
            worksheet_write_number(sheet, row, 0, std::strtod(value.c_str(), nullptr), format);
        else if (kind == "s")
            worksheet_write_string(sheet, row, 0, value.c_str(), format);
        else if (kind == "b")
            worksheet_write_boolean(sheet, row, 0, value == "1", format);
        else {
            std::fprintf(stderr, "displayformat-book: unknown kind %s\n", kind.c_str());
            status = 1;
        }
        ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        std::fprintf(stderr, "displayformat-book: cannot write %s\n", argv[2]);
        return 1;
    }
    return status;
}
