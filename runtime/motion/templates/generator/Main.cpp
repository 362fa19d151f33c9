// orvex_template_table_tool <tables folder> <output file>
//
// Compiles the design tables of the built-in templates into C++: every "<Row>.tsv" of
// the folder becomes the accessor "std::span<const <Row>> <Row>s()" over a constant
// array of the hand-written row struct <Row> (TemplateTables.h). The first line of a
// table names its columns, each "<name>:<kind>"; every further non-empty line is one
// row, cells separated by tabs. Kinds: text, text! (values unique in the column), int,
// number, flag (0 or 1), colour ("#AARRGGBB", upper-case hex) and colour? (a colour or
// empty). In a text cell the two characters backslash and n stand for a line feed.
// A malformed table fails the run with "<file>:<line>: <reason>".

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Turns a folder of typed, tab-separated tables into a single C++ source file. CompileTable reads
// one table: the header fixes the column kinds through ParseKind, and Cell then checks each value
// and converts it to a C++ literal. A malformed table throws TableError through Fail, and since
// main gathers the whole text in memory first, a failed run leaves the existing output untouched.
// TableError is a type of its own because its message already carries the file and line, so main
// prints it without a prefix.
struct TableError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Decides both the check a cell must pass and the literal it becomes. UniqueText converts like
// Text; its uniqueness is checked in CompileTable, which sees all the rows.
enum class Kind
{
    Text,
    UniqueText,
    Int,
    Number,
    Flag,
    Colour,
    OptionalColour
};

// Columns match cells by position, and the generated rows are brace lists without names. The
// column order must therefore follow the field order of the row struct; the name serves only the
// error messages.
struct Column
{
    std::string name;
    Kind kind;
};

// Lines count from 1; 0 stands for a file that could not be opened. Being noreturn, it lets
// ParseKind end without a return value.
[[noreturn]] void Fail(const fs::path& file, std::size_t line, const std::string& reason)
{
    throw TableError(file.string() + ":" + std::to_string(line) + ": " + reason);
}

// Gives one cell more than there are tabs and keeps empty ones: a, tab, tab, b yields "a", "" and
// "b", and a trailing tab adds an empty last cell.
std::vector<std::string> SplitTabs(std::string_view line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t tab = line.find('\t', start);
        cells.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
        {
            return cells;
        }
        start = tab + 1;
    }
}

Kind ParseKind(const fs::path& file, std::string_view kind)
{
    if (kind == "text")
        return Kind::Text;
    if (kind == "text!")
        return Kind::UniqueText;
    if (kind == "int")
        return Kind::Int;
    if (kind == "number")
        return Kind::Number;
    if (kind == "flag")
        return Kind::Flag;
    if (kind == "colour")
        return Kind::Colour;
    if (kind == "colour?")
        return Kind::OptionalColour;
    Fail(file, 1, "unknown column kind \"" + std::string(kind) + "\"");
}

// Decodes UTF-8 into code points; a malformed sequence fails the cell.
std::vector<char32_t> DecodeUtf8(const fs::path& file, std::size_t line, std::string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length of the sequence. A stray continuation
        // byte or an invalid lead gives 0 and is refused below, as is a sequence cut off by the
        // end of the text.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size())
        {
            Fail(file, line, "the text is not valid UTF-8");
        }
        // Keeps the payload bits of the lead; each continuation byte then adds six. For C3 A9,
        // 0xC3 & 0x1F is 3, and 3 shifted by six with 0x29 added gives 0xE9.
        char32_t point = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
            {
                Fail(file, line, "the text is not valid UTF-8");
            }
            point = (point << 6) | (next & 0x3F);
        }
        // A value below the smallest for its length is an overlong form: C0 80 decodes to 0, which
        // is under 0x80. Surrogates and values above 0x10FFFF are refused too.
        const char32_t smallest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        {
            Fail(file, line, "the text is not valid UTF-8");
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

std::string WideLiteral(const fs::path& file, std::size_t line, std::string_view text)
{
    std::string literal = "L\"";
    const std::vector<char32_t> points = DecodeUtf8(file, line, text);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const char32_t c = points[i];
        // Must come before the general backslash case, which would otherwise double the backslash
        // and lose the line feed. A backslash followed by anything else is kept as a literal one.
        if (c == U'\\' && i + 1 < points.size() && points[i + 1] == U'n')
        {
            literal += "\\n";
            ++i;
        }
        else if (c == U'"' || c == U'\\')
        {
            literal += '\\';
            literal += static_cast<char>(c);
        }
        else if (c >= 0x20 && c < 0x7F)
        {
            literal += static_cast<char>(c);
        }
        else
        {
            char escaped[16];
            // Keeps the generated source plain ASCII. The \U form takes exactly eight digits, so a
            // following character such as "A" cannot be read as part of the escape.
            std::snprintf(escaped, sizeof escaped, "\\U%08X", static_cast<unsigned>(c));
            literal += escaped;
        }
    }
    return literal + "\"";
}

bool IsColour(std::string_view text)
{
    return text.size() == 9 && text[0] == '#' &&
           std::all_of(text.begin() + 1, text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

std::string Cell(const fs::path& file, std::size_t line, const Column& column, const std::string& cell)
{
    switch (column.kind)
    {
    case Kind::Text:
    case Kind::UniqueText:
        return WideLiteral(file, line, cell);
    case Kind::Int:
    {
        long long value = 0;
        const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
        // The parse has to consume the whole cell, so "12px" fails, as do a leading space or plus
        // sign. A value too large for long long comes back as an error.
        if (cell.empty() || error != std::errc() || end != cell.data() + cell.size())
        {
            Fail(file, line, "column " + column.name + ": \"" + cell + "\" is not a whole number");
        }
        // Writes the parsed value and not the cell's own text: "010" becomes 10, whereas copied as
        // it stands C++ would read it as octal 8.
        return std::to_string(value);
    }
    case Kind::Number:
    {
        double value = 0.0;
        const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
        // from_chars accepts "inf" and "nan", hence the extra test for a finite value.
        if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value))
        {
            Fail(file, line, "column " + column.name + ": \"" + cell + "\" is not a finite number");
        }
        char digits[64];
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // double, whatever the locale.
        const auto written = std::to_chars(digits, digits + sizeof digits, value);
        std::string text(digits, written.ptr);
        // Makes a whole value a floating-point literal: 5 becomes 5.0, while 0.5 and 1e+20 stay as
        // they are.
        if (text.find_first_of(".en") == std::string::npos)
        {
            text += ".0";
        }
        return text;
    }
    case Kind::Flag:
        if (cell != "0" && cell != "1")
        {
            Fail(file, line, "column " + column.name + ": a flag is 0 or 1, not \"" + cell + "\"");
        }
        return cell == "1" ? "true" : "false";
    case Kind::Colour:
    case Kind::OptionalColour:
        // An empty cell passes only for the optional kind and becomes an empty literal. Nothing
        // needs escaping, since an accepted colour holds only "#" and hex digits.
        if (!(column.kind == Kind::OptionalColour && cell.empty()) && !IsColour(cell))
        {
            Fail(file, line,
                 "column " + column.name + ": \"" + cell + "\" is not a colour #AARRGGBB in upper-case hex");
        }
        return "L\"" + cell + "\"";
    }
    return {};
}

// The accessor of one table, its rows in file order.
std::string CompileTable(const fs::path& file)
{
    // Binary mode gives the same bytes on every platform; the carriage return of a CRLF line is
    // removed below.
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        Fail(file, 0, "the table cannot be read");
    }
    // The file name supplies both the struct and the accessor: Palette.tsv yields Palettes() over
    // Palette rows.
    const std::string row = file.stem().string();
    std::string line;
    std::size_t number = 0;
    std::vector<Column> columns;
    std::vector<std::set<std::string>> seen;
    std::ostringstream out;
    std::size_t rows = 0;
    while (std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (number == 1)
        {
            for (const std::string& cell : SplitTabs(line))
            {
                // Splits at the last colon, so a name may itself contain one. An empty first line
                // ends here as well, because it yields a single cell without a colon.
                const std::size_t colon = cell.rfind(':');
                if (colon == std::string::npos || colon == 0)
                {
                    Fail(file, number, "a column is named \"<name>:<kind>\", not \"" + cell + "\"");
                }
                columns.push_back({cell.substr(0, colon), ParseKind(file, std::string_view(cell).substr(colon + 1))});
            }
            seen.resize(columns.size());
            continue;
        }
        // Skipped lines have already been counted, so the line numbers in messages still match the
        // file.
        if (line.empty())
        {
            continue;
        }
        const std::vector<std::string> cells = SplitTabs(line);
        if (cells.size() != columns.size())
        {
            Fail(file, number,
                 std::to_string(cells.size()) + " cells where the table has " + std::to_string(columns.size()) +
                     " columns");
        }
        out << "        {";
        for (std::size_t i = 0; i < cells.size(); ++i)
        {
            // insert reports false when the value is already in the column's set. The raw cells
            // are compared, so two empty cells count as a repeat.
            if (columns[i].kind == Kind::UniqueText && !seen[i].insert(cells[i]).second)
            {
                Fail(file, number, "column " + columns[i].name + ": \"" + cells[i] + "\" is repeated");
            }
            out << (i == 0 ? "" : ", ") << Cell(file, number, columns[i], cells[i]);
        }
        out << "},\n";
        ++rows;
    }
    // Reached only for a file without any line, as a header that is present either adds columns or
    // fails.
    if (columns.empty())
    {
        Fail(file, 1, "the table names no columns");
    }
    // The generated array takes its size from its rows, and C++ allows no array of size zero.
    if (rows == 0)
    {
        Fail(file, 2, "the table has no rows");
    }
    std::ostringstream accessor;
    // The array is static, so the returned span stays valid after the accessor returns.
    accessor << "std::span<const " << row << "> " << row << "s()\n{\n    static constexpr " << row << " kRows[] = {\n"
             << out.str() << "    };\n    return kRows;\n}\n\n";
    return accessor.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: orvex_template_table_tool <tables folder> <output file>\n";
        return 2;
    }
    try
    {
        std::vector<fs::path> tables;
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[1]))
        {
            if (entry.is_regular_file() && entry.path().extension() == ".tsv")
            {
                tables.push_back(entry.path());
            }
        }
        // Directory iteration has no defined order; sorting makes the output the same from run to
        // run.
        std::sort(tables.begin(), tables.end());
        std::ostringstream out;
        out << "// Generated by orvex_template_table_tool from the tables of runtime/motion/templates/tables.\n"
               "#include \"runtime/motion/templates/TemplateTables.h\"\n\n"
               "namespace Orvex::Native::Motion::Templates::Detail\n{\n\n";
        for (const fs::path& table : tables)
        {
            out << CompileTable(table);
        }
        out << "} // namespace Orvex::Native::Motion::Templates::Detail\n";
        const fs::path target = argv[2];
        fs::create_directories(target.parent_path());
        // The temporary file lies beside the target, so the rename stays within one folder and
        // replaces the old output in one step.
        const fs::path temporary = target.string() + ".tmp";
        {
            // The enclosing block closes the stream before the rename, which Windows could refuse
            // while the file is open.
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file << out.str();
            if (!file.good())
            {
                std::cerr << temporary.string() << ": cannot be written\n";
                return 1;
            }
        }
        fs::rename(temporary, target);
        return 0;
    }
    catch (const TableError& error)
    {
        // This handler has to precede the one for std::exception, from which TableError derives.
        std::cerr << error.what() << "\n";
        return 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "orvex_template_table_tool: " << error.what() << "\n";
        return 1;
    }
}
