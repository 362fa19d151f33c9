// orvex_shader_effect_table_tool <output.cpp> <table.tsv>...
//
// Turns the generated effect tables into the constant arrays of
// GeneratedShaderEffectTable.h. The tables are read in file-name order; anything the
// tool cannot turn into a sound definition stops the build with
// "<file>:<line>: error: <reason>" and leaves no output behind. Standard C++ only: the
// tool runs during the build, before any library of the tree exists.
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
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Failure
{
    std::string message;
};

struct Location
{
    std::string file;
    std::size_t line = 0;
};

[[noreturn]] void Fail(const Location& where, const std::string& reason)
{
    throw Failure{where.file + ":" + std::to_string(where.line) + ": error: " + reason};
}

struct Option
{
    std::u32string value;
    std::u32string label;
};

struct Row
{
    std::string kind;
    std::u32string id;
    std::u32string label;
    std::u32string defaultText;
    std::string minimum = "0";
    std::string maximum = "0";
    std::string step = "0";
    std::uint32_t flags = 0;
    std::vector<Option> options;
};

struct Effect
{
    std::uint32_t builder = 0;
    std::uint32_t number = 0;
    std::u32string id;
    std::u32string displayName;
    std::u32string description;
    std::vector<Row> rows;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Control
// characters have no place in a label either.
std::u32string Decode(const Location& where, std::string_view text)
{
    std::u32string decoded;
    std::size_t index = 0;
    while (index < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        char32_t point = 0;
        char32_t smallest = 0;
        if (lead < 0x80)
        {
            length = 1;
            point = lead;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            point = lead & 0x1F;
            smallest = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            point = lead & 0x0F;
            smallest = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            point = lead & 0x07;
            smallest = 0x10000;
        }
        else
        {
            Fail(where, "the text is not valid UTF-8");
        }
        if (index + length > text.size())
        {
            Fail(where, "the text is not valid UTF-8");
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[index + k]);
            if ((next & 0xC0) != 0x80)
            {
                Fail(where, "the text is not valid UTF-8");
            }
            point = (point << 6) | (next & 0x3F);
        }
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        {
            Fail(where, "the text is not valid UTF-8");
        }
        if (point < 0x20 || point == 0x7F)
        {
            Fail(where, "the text holds a control character");
        }
        decoded.push_back(point);
        index += length;
    }
    return decoded;
}

// A number exactly as written, read whole by from_chars (never the process locale).
std::string NumberField(const Location& where, const std::string& field, const char* name)
{
    double value = 0.0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc() || stop != end || !std::isfinite(value))
    {
        Fail(where, std::string("the ") + name + " \"" + field + "\" is not a finite decimal number");
    }
    return field;
}

std::uint32_t WholeField(const Location& where, const std::string& field, const char* name)
{
    std::uint32_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc() || stop != end)
    {
        Fail(where, std::string("the ") + name + " \"" + field + "\" is not a whole number");
    }
    return value;
}

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
        {
            return fields;
        }
        start = tab + 1;
    }
}

struct FieldCount
{
    const char* kind;
    std::size_t fields;
    std::size_t alternative;
};

constexpr FieldCount kFieldCounts[] = {
    {"effect", 6, 6}, {"expand", 1, 1}, {"number", 7, 8}, {"boolean", 4, 4}, {"info", 3, 3},
    {"enum", 4, 4},   {"option", 3, 3}, {"colour", 4, 4}, {"source", 3, 3},  {"file", 3, 3},
};

class TableReader
{
public:
    void ReadFile(const fs::path& path)
    {
        std::ifstream input(path, std::ios::binary);
        Location where{path.string(), 0};
        if (!input)
        {
            Fail(where, "the table cannot be read");
        }
        std::string line;
        while (std::getline(input, line))
        {
            ++where.line;
            ReadLine(where, line);
        }
        CloseEnumeration();
    }

    std::vector<Effect> Finish()
    {
        CloseEnumeration();
        return std::move(effects_);
    }

private:
    // An enumeration ends at the first row that is not one of its options.
    void CloseEnumeration()
    {
        if (openEnum_ != nullptr && openEnum_->options.empty())
        {
            Fail(enumWhere_, "the enumeration has no option rows");
        }
        openEnum_ = nullptr;
    }

    void AddRow(const Location& where, Row row)
    {
        Effect& effect = effects_.back();
        for (const Row& existing : effect.rows)
        {
            if (existing.id == row.id)
            {
                Fail(where, "the parameter id is repeated within the effect");
            }
        }
        effect.rows.push_back(std::move(row));
    }

    void ReadLine(const Location& where, const std::string& line)
    {
        if (line.empty() || line.front() == '#')
        {
            return;
        }
        const std::vector<std::string> fields = Split(line);
        const std::string& kind = fields.front();
        const auto count = std::find_if(std::begin(kFieldCounts), std::end(kFieldCounts),
                                        [&](const FieldCount& entry) { return kind == entry.kind; });
        if (count == std::end(kFieldCounts))
        {
            Fail(where, "unknown row kind \"" + kind + "\"");
        }
        if (fields.size() != count->fields && fields.size() != count->alternative)
        {
            Fail(where, "a " + kind + " row has " + std::to_string(fields.size() - 1) + " fields");
        }
        std::vector<std::u32string> texts;
        for (const std::string& field : fields)
        {
            texts.push_back(Decode(where, field));
        }
        if (kind == "option")
        {
            if (openEnum_ == nullptr)
            {
                Fail(where, "an option row must follow its enum row");
            }
            if (fields[1].empty())
            {
                Fail(where, "an option value is empty");
            }
            openEnum_->options.push_back(Option{texts[1], texts[2]});
            return;
        }
        CloseEnumeration();
        if (kind == "effect")
        {
            ReadEffect(where, fields, texts);
            return;
        }
        if (effects_.empty())
        {
            Fail(where, "a " + kind + " row comes before the first effect row");
        }
        if (kind == "expand")
        {
            for (const char* side : {"left", "right", "top", "bottom"})
            {
                Row row;
                row.kind = "number";
                const std::string id = std::string("expand_") + side;
                std::string label = std::string("Expand ") + side;
                label[7] = static_cast<char>(label[7] - 'a' + 'A');
                row.id.assign(id.begin(), id.end());
                row.label.assign(label.begin(), label.end());
                row.defaultText = U"0";
                row.minimum = "0";
                row.maximum = "9999";
                row.step = "1";
                AddRow(where, std::move(row));
            }
            return;
        }
        if (fields[1].empty())
        {
            Fail(where, "a parameter id is empty");
        }
        Row row;
        row.kind = kind;
        row.id = texts[1];
        row.label = texts[2];
        if (kind == "number")
        {
            NumberField(where, fields[3], "default");
            row.defaultText = texts[3];
            row.minimum = NumberField(where, fields[4], "minimum");
            row.maximum = NumberField(where, fields[5], "maximum");
            row.step = NumberField(where, fields[6], "step");
            if (fields.size() == 8)
            {
                if (fields[7] != "0x20" && fields[7] != "0x40")
                {
                    Fail(where, "the flags \"" + fields[7] + "\" are neither 0x20 nor 0x40");
                }
                row.flags = fields[7] == "0x20" ? 0x20U : 0x40U;
            }
        }
        else if (kind == "boolean")
        {
            if (fields[3] != "true" && fields[3] != "false")
            {
                Fail(where, "a boolean default must be \"true\" or \"false\"");
            }
            row.defaultText = texts[3];
        }
        else if (kind == "enum")
        {
            row.defaultText = texts[3];
        }
        else if (kind == "colour")
        {
            if (fields[2] != "Fill Color")
            {
                Fail(where, "a colour row must be labelled \"Fill Color\"");
            }
            const std::string& colour = fields[3];
            const bool hex =
                colour.size() == 9 && colour[0] == '#' &&
                std::all_of(colour.begin() + 1, colour.end(),
                            [](char ch) {
                                return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
                            });
            if (!hex)
            {
                Fail(where, "a colour default must be # and eight hexadecimal digits");
            }
            row.defaultText = texts[3];
        }
        AddRow(where, std::move(row));
        if (kind == "enum")
        {
            openEnum_ = &effects_.back().rows.back();
            enumWhere_ = where;
        }
    }

    void ReadEffect(const Location& where, const std::vector<std::string>& fields,
                    const std::vector<std::u32string>& texts)
    {
        Effect effect;
        effect.builder = WholeField(where, fields[1], "builder position");
        effect.number = WholeField(where, fields[2], "effect number");
        if (effect.builder != effects_.size() + 1)
        {
            Fail(where, "the builder position " + fields[1] + " should be " + std::to_string(effects_.size() + 1));
        }
        if (fields[3].empty() || fields[4].empty())
        {
            Fail(where, "an effect id or display name is empty");
        }
        if (!ids_.insert(fields[3]).second)
        {
            Fail(where, "the effect id \"" + fields[3] + "\" is repeated");
        }
        if (!names_.insert(fields[4]).second)
        {
            Fail(where, "the display name \"" + fields[4] + "\" is repeated");
        }
        effect.id = texts[3];
        effect.displayName = texts[4];
        effect.description = texts[5];
        effects_.push_back(std::move(effect));
    }

    std::vector<Effect> effects_;
    std::set<std::string> ids_;
    std::set<std::string> names_;
    Row* openEnum_ = nullptr;
    Location enumWhere_;
};

// Printable ASCII stays as it is; everything else becomes a \u or \U escape.
std::string Literal(const std::u32string& text)
{
    std::string out = "u\"";
    for (const char32_t point : text)
    {
        if (point == U'"' || point == U'\\')
        {
            out += '\\';
            out += static_cast<char>(point);
        }
        else if (point >= 0x20 && point < 0x7F)
        {
            out += static_cast<char>(point);
        }
        else
        {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, point > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(point));
            out += buffer;
        }
    }
    out += '"';
    return out;
}

// A decimal literal of the double: the text as written, made a floating literal.
std::string DoubleLiteral(const std::string& text)
{
    if (text.find_first_of(".eE") == std::string::npos)
    {
        return text + ".0";
    }
    return text;
}

const char* KindName(const std::string& kind)
{
    if (kind == "number")
        return "RowKind::Number";
    if (kind == "boolean")
        return "RowKind::Boolean";
    if (kind == "info")
        return "RowKind::Information";
    if (kind == "enum")
        return "RowKind::Enum";
    if (kind == "colour")
        return "RowKind::Colour";
    if (kind == "source")
        return "RowKind::Source";
    return "RowKind::File";
}

std::string Generate(const std::vector<Effect>& effects)
{
    std::ostringstream effectLines;
    std::ostringstream rowLines;
    std::ostringstream optionLines;
    std::size_t rowCount = 0;
    std::size_t optionCount = 0;
    for (const Effect& effect : effects)
    {
        effectLines << "    {" << effect.builder << "U, " << effect.number << "U, " << Literal(effect.id) << ", "
                    << Literal(effect.displayName) << ", " << Literal(effect.description) << ", " << rowCount << "U, "
                    << effect.rows.size() << "U},\n";
        for (const Row& row : effect.rows)
        {
            rowLines << "    {" << KindName(row.kind) << ", " << Literal(row.id) << ", " << Literal(row.label) << ", "
                     << Literal(row.defaultText) << ", " << DoubleLiteral(row.minimum) << ", "
                     << DoubleLiteral(row.maximum) << ", " << DoubleLiteral(row.step) << ", 0x" << std::hex << row.flags
                     << std::dec << "U, " << optionCount << "U, " << row.options.size() << "U},\n";
            for (const Option& option : row.options)
            {
                optionLines << "    {" << Literal(option.value) << ", " << Literal(option.label) << "},\n";
            }
            optionCount += row.options.size();
        }
        rowCount += effect.rows.size();
    }
    std::ostringstream out;
    out << "// Generated by orvex_shader_effect_table_tool from the effect tables. Do not edit.\n"
        << "#include \"shader-filters/generated/GeneratedShaderEffectTable.h\"\n\n"
        << "namespace Orvex::ShaderFilters::GeneratedTable\n{\nnamespace\n{\n\n";
    // An empty array is ill-formed; an empty table still gives one unused entry.
    out << "constexpr EffectRecord kEffects[] = {\n"
        << (effects.empty() ? "    {0U, 0U, u\"\", u\"\", u\"\", 0U, 0U},\n" : effectLines.str()) << "};\n\n";
    out << "constexpr RowRecord kRows[] = {\n"
        << (rowCount == 0 ? "    {RowKind::Number, u\"\", u\"\", u\"\", 0.0, 0.0, 0.0, 0x0U, 0U, 0U},\n"
                          : rowLines.str())
        << "};\n\n";
    out << "constexpr OptionRecord kOptions[] = {\n"
        << (optionCount == 0 ? "    {u\"\", u\"\"},\n" : optionLines.str()) << "};\n\n";
    out << "} // namespace\n\n"
        << "std::span<const EffectRecord> Effects()\n{\n    return {kEffects, " << effects.size() << "U};\n}\n\n"
        << "std::span<const RowRecord> Rows()\n{\n    return {kRows, " << rowCount << "U};\n}\n\n"
        << "std::span<const OptionRecord> Options()\n{\n    return {kOptions, " << optionCount << "U};\n}\n\n"
        << "} // namespace Orvex::ShaderFilters::GeneratedTable\n";
    return out.str();
}

// Written whole beside the target and then renamed over it, so an interrupted run
// never leaves half a table behind.
void WriteTable(const fs::path& output, const std::string& text)
{
    const fs::path temporary = output.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file)
        {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw Failure{output.string() + ": error: the generated table cannot be written"};
        }
    }
    std::error_code error;
    fs::rename(temporary, output, error);
    if (error)
    {
        fs::remove(temporary, error);
        throw Failure{output.string() + ": error: the generated table cannot be written"};
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: orvex_shader_effect_table_tool <output.cpp> <table.tsv>...\n";
        return 2;
    }
    const fs::path output = argv[1];
    std::vector<fs::path> tables(argv + 2, argv + argc);
    std::sort(tables.begin(), tables.end(),
              [](const fs::path& left, const fs::path& right) { return left.filename() < right.filename(); });
    try
    {
        TableReader reader;
        for (const fs::path& table : tables)
        {
            reader.ReadFile(table);
        }
        WriteTable(output, Generate(reader.Finish()));
    }
    catch (const Failure& failure)
    {
        std::error_code error;
        fs::remove(output, error);
        std::cerr << failure.message << '\n';
        return 1;
    }
    catch (const std::exception& exception)
    {
        std::error_code error;
        fs::remove(output, error);
        std::cerr << output.string() << ": error: " << exception.what() << '\n';
        return 1;
    }
    return 0;
}
