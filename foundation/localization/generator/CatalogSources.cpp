#include "foundation/localization/generator/CatalogSources.h"

#include "foundation/text/Ascii.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace Orvex::Build::Localization
{
namespace fs = std::filesystem;

namespace
{

constexpr std::string_view kEnglish = "en-US";
constexpr std::string_view kOptionGroupsFolder = "option-groups";
constexpr std::string_view kPropertyLabelsFolder = "property-labels";

struct Line
{
    SourceLocation where;
    std::vector<std::string> fields;
};

void AddError(std::vector<std::string>& errors, const SourceLocation& where, const std::string& message)
{
    errors.push_back(Describe(where) + ": error: " + message);
}

// Splits a file into its content lines. Only the first `maximumFields - 1` TABs
// separate fields; the last field keeps any further TABs.
bool ReadLines(const fs::path& file, std::size_t maximumFields, std::vector<Line>& lines,
               std::vector<std::string>& errors)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        errors.push_back(file.string() + ": error: the file cannot be read");
        return false;
    }
    bool clean = true;
    std::string text;
    std::size_t number = 0;
    while (std::getline(in, text))
    {
        ++number;
        if (!text.empty() && text.back() == '\r')
        {
            text.pop_back();
        }
        if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0)
        {
            text.erase(0, 3);
        }
        if (text.empty() || text.front() == '#')
        {
            continue;
        }
        Line line;
        line.where = SourceLocation{file.string(), number};
        std::u32string decoded;
        if (!DecodeUtf8(text, decoded))
        {
            AddError(errors, line.where, "the line is not valid UTF-8");
            clean = false;
            continue;
        }
        std::size_t start = 0;
        while (line.fields.size() + 1 < maximumFields)
        {
            const std::size_t tab = text.find('\t', start);
            if (tab == std::string::npos)
            {
                break;
            }
            line.fields.push_back(text.substr(start, tab - start));
            start = tab + 1;
        }
        line.fields.push_back(text.substr(start));
        lines.push_back(std::move(line));
    }
    return clean;
}

std::vector<fs::path> TsvFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::is_directory(folder, error))
    {
        return files;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        if (entry.is_regular_file() && entry.path().extension() == ".tsv")
        {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadLanguages(const fs::path& root, std::vector<LanguageInfo>& languages, std::vector<std::string>& errors)
{
    const fs::path file = root / "languages.tsv";
    std::vector<Line> lines;
    if (!ReadLines(file, 4, lines, errors))
    {
        return false;
    }
    bool clean = true;
    std::set<std::string> seen;
    for (const Line& line : lines)
    {
        if (line.fields.size() != 4 || line.fields[0].empty() || line.fields[2].empty() || line.fields[3].empty())
        {
            AddError(errors, line.where, "expected a language id, direction, font family and label separated by TABs");
            clean = false;
            continue;
        }
        LanguageInfo info{line.fields[0], line.fields[1], line.fields[2], line.fields[3]};
        if (info.direction != "ltr" && info.direction != "rtl")
        {
            AddError(errors, line.where, "the direction must be \"ltr\" or \"rtl\"");
            clean = false;
        }
        std::string normalized = Orvex::Native::Core::Text::AsciiLowered(info.id);
        std::replace(normalized.begin(), normalized.end(), '_', '-');
        if (!seen.insert(normalized).second)
        {
            AddError(errors, line.where, "language \"" + info.id + "\" is listed twice");
            clean = false;
        }
        languages.push_back(std::move(info));
    }
    if (languages.empty() || languages.front().id != kEnglish)
    {
        errors.push_back(file.string() + ": error: the first language must be \"en-US\"");
        clean = false;
    }
    return clean;
}

// Reads `key TAB text` files of one language folder into `entries`, refusing
// duplicates within the language.
bool ReadMessages(const fs::path& folder, std::vector<CatalogEntry>& entries, std::vector<std::string>& errors)
{
    bool clean = true;
    std::map<std::string, SourceLocation> seen;
    for (const fs::path& file : TsvFiles(folder))
    {
        std::vector<Line> lines;
        clean = ReadLines(file, 2, lines, errors) && clean;
        for (Line& line : lines)
        {
            if (line.fields.size() != 2)
            {
                AddError(errors, line.where, "expected a key, a TAB and the text");
                clean = false;
                continue;
            }
            const std::string& key = line.fields[0];
            if (!IsWellFormedKey(key))
            {
                AddError(errors, line.where, "\"" + key + "\" is not a well-formed localization key");
                clean = false;
                continue;
            }
            if (line.fields[1].empty())
            {
                AddError(errors, line.where, "localization key \"" + key + "\" has an empty text");
                clean = false;
                continue;
            }
            const auto [previous, inserted] = seen.emplace(key, line.where);
            if (!inserted)
            {
                AddError(errors, line.where,
                         "duplicate localization key \"" + key + "\" (first defined at " + Describe(previous->second) +
                             ")");
                clean = false;
                continue;
            }
            entries.push_back(CatalogEntry{key, std::move(line.fields[1]), line.where});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const CatalogEntry& a, const CatalogEntry& b) { return a.key < b.key; });
    return clean;
}

bool KnownKey(const std::vector<CatalogEntry>& english, const std::string& key)
{
    const auto found =
        std::lower_bound(english.begin(), english.end(), key,
                         [](const CatalogEntry& entry, const std::string& value) { return entry.key < value; });
    return found != english.end() && found->key == key;
}

} // namespace

std::string Describe(const SourceLocation& location)
{
    std::ostringstream out;
    out << location.file << ':' << location.line;
    return out.str();
}

bool DecodeUtf8(std::string_view text, std::u32string& out)
{
    out.clear();
    std::size_t index = 0;
    while (index < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        char32_t scalar = 0;
        char32_t minimum = 0;
        if (lead < 0x80)
        {
            out.push_back(lead);
            ++index;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            scalar = lead & 0x1Fu;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            scalar = lead & 0x0Fu;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            scalar = lead & 0x07u;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }
        if (text.size() - index < length)
        {
            return false;
        }
        for (std::size_t offset = 1; offset < length; ++offset)
        {
            const auto next = static_cast<unsigned char>(text[index + offset]);
            if ((next & 0xC0u) != 0x80u)
            {
                return false;
            }
            scalar = (scalar << 6) | (next & 0x3Fu);
        }
        if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        {
            return false;
        }
        out.push_back(scalar);
        index += length;
    }
    return true;
}

bool IsWellFormedKey(std::string_view key)
{
    std::size_t parts = 0;
    std::size_t partLength = 0;
    for (const char ch : key)
    {
        if (ch == '.')
        {
            if (partLength == 0)
            {
                return false;
            }
            ++parts;
            partLength = 0;
            continue;
        }
        const bool allowed =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        if (!allowed)
        {
            return false;
        }
        ++partLength;
    }
    return partLength != 0 && parts >= 1;
}

bool ReadCatalogSources(const fs::path& root, CatalogSources& sources, std::vector<std::string>& errors)
{
    sources = CatalogSources{};
    if (!ReadLanguages(root, sources.languages, errors))
    {
        return false;
    }
    bool clean = true;
    sources.entries.resize(sources.languages.size());

    // Every folder must be a language of the list or one of the metadata folders.
    std::set<std::string> known{std::string(kOptionGroupsFolder), std::string(kPropertyLabelsFolder)};
    for (const LanguageInfo& language : sources.languages)
    {
        known.insert(language.id);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
    {
        if (entry.is_directory() && known.count(entry.path().filename().string()) == 0)
        {
            errors.push_back(entry.path().string() + ": error: \"" + entry.path().filename().string() +
                             "\" is not a language of languages.tsv");
            clean = false;
        }
    }

    clean = ReadMessages(root / kEnglish, sources.entries[0], errors) && clean;
    const std::vector<CatalogEntry>& english = sources.entries[0];
    for (std::size_t index = 1; index < sources.languages.size(); ++index)
    {
        clean = ReadMessages(root / sources.languages[index].id, sources.entries[index], errors) && clean;
        for (const CatalogEntry& entry : sources.entries[index])
        {
            if (!KnownKey(english, entry.key))
            {
                AddError(errors, entry.where, "localization key \"" + entry.key + "\" is not in the en-US catalog");
                clean = false;
            }
        }
    }

    std::set<std::pair<std::string, std::string>> seenOptions;
    for (const fs::path& file : TsvFiles(root / kOptionGroupsFolder))
    {
        std::vector<Line> lines;
        clean = ReadLines(file, 3, lines, errors) && clean;
        for (Line& line : lines)
        {
            if (line.fields.size() != 3 || line.fields[0].empty() || line.fields[1].empty())
            {
                AddError(errors, line.where, "expected an option set, an option name and a key separated by TABs");
                clean = false;
                continue;
            }
            OptionEntry option{line.fields[0], line.fields[1], line.fields[2], line.where};
            if (!KnownKey(english, option.key))
            {
                AddError(errors, line.where, "localization key \"" + option.key + "\" is not in the en-US catalog");
                clean = false;
            }
            if (!seenOptions.emplace(option.group, option.option).second)
            {
                AddError(errors, line.where,
                         "option \"" + option.option + "\" of \"" + option.group + "\" is listed twice");
                clean = false;
            }
            sources.options.push_back(std::move(option));
        }
    }

    std::set<std::string> seenProperties;
    for (const fs::path& file : TsvFiles(root / kPropertyLabelsFolder))
    {
        std::vector<Line> lines;
        clean = ReadLines(file, 2, lines, errors) && clean;
        for (Line& line : lines)
        {
            if (line.fields.size() != 2 || line.fields[0].empty())
            {
                AddError(errors, line.where, "expected a property name, a TAB and a key");
                clean = false;
                continue;
            }
            PropertyLabel label{line.fields[0], line.fields[1], line.where};
            if (!KnownKey(english, label.key))
            {
                AddError(errors, line.where, "localization key \"" + label.key + "\" is not in the en-US catalog");
                clean = false;
            }
            if (!seenProperties.insert(label.property).second)
            {
                AddError(errors, line.where, "property \"" + label.property + "\" is listed twice");
                clean = false;
            }
            sources.properties.push_back(std::move(label));
        }
    }

    std::sort(sources.options.begin(), sources.options.end(),
              [](const OptionEntry& a, const OptionEntry& b)
              { return a.group != b.group ? a.group < b.group : a.option < b.option; });
    std::sort(sources.properties.begin(), sources.properties.end(),
              [](const PropertyLabel& a, const PropertyLabel& b) { return a.property < b.property; });
    return clean;
}

} // namespace Orvex::Build::Localization
