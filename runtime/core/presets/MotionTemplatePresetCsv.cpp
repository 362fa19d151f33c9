/*
 * Converts motion presets between a flat list of keyed settings and a CSV table with one line per
 * preset. Export goes from settings through ReadPresets and BuildCsv to UTF-8 bytes that replace
 * the target file. Import decodes the file, splits it with ParseCsvRows, builds the same row type
 * and flattens it into settings again. Both directions rely on the same numbered key scheme, so a
 * change to the keys written by the import must also be made in ReadPresets.
 */
#include "runtime/core/presets/MotionTemplatePresetCsv.h"

#include "foundation/core/ScalarText.h"
#include "foundation/io/AtomicFileOutput.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace Orvex::Native::Core
{

namespace
{

// Bounds both loops of ReadPresets, so a stored count of 10000 makes it look at indices 0 to 511
// only. The import does not apply this limit.
constexpr std::int64_t kMaximumExportedCount = 512;
constexpr std::wstring_view kFieldPrefix = L"field.";

// The key is trimmed wherever a field is built, while the value is kept exactly as found,
// including its spaces.
struct MotionPresetField
{
    std::wstring key;
    std::wstring value;
};

// Both producers guarantee a non-empty name: ReadPresets skips nameless presets, and the import
// makes up a name.
struct MotionPresetRow
{
    std::wstring name;
    std::vector<MotionPresetField> fields;
};

std::wstring Trimmed(std::wstring_view text)
{
    return std::wstring(Text::TrimWideSpace(text));
}

std::wstring Lowered(std::wstring_view text)
{
    return ToLowerInvariant(std::wstring(text));
}

// The first record with exactly this key wins. The result points into the vector and is valid only
// while that is unchanged.
const SettingValue* FindSetting(const std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    for (const SourceSettingRecord& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting.value;
        }
    }
    return nullptr;
}

// A missing setting and one of another kind both read as empty text, which callers treat as
// absent.
std::wstring SettingText(const std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    const SettingValue* value = FindSetting(settings, key);
    return value != nullptr && value->kind == SettingValueKind::Text ? value->textValue : std::wstring();
}

// Int64 as it is, Double truncated toward zero; clamped to 0 to 512.
std::int64_t ReadCount(const std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    const SettingValue* value = FindSetting(settings, key);
    if (value == nullptr)
    {
        return 0;
    }
    double count = 0.0;
    if (value->kind == SettingValueKind::Int64)
    {
        return std::clamp<std::int64_t>(value->int64Value, 0, kMaximumExportedCount);
    }
    // NaN is excluded because std::clamp would pass it through, and converting it to an integer is
    // undefined.
    if (value->kind == SettingValueKind::Double && !std::isnan(value->doubleValue))
    {
        count = std::trunc(value->doubleValue);
        // Clamping happens before the conversion, so a huge or infinite value never reaches the
        // cast. 2.9 becomes 2, -3.5 becomes 0 and 1e300 becomes 512.
        return static_cast<std::int64_t>(std::clamp(count, 0.0, static_cast<double>(kMaximumExportedCount)));
    }
    return 0;
}

void AppendCsvRow(std::wstring& out, const std::vector<std::wstring>& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        if (i > 0)
        {
            out.push_back(L',');
        }
        const std::wstring& cell = cells[i];
        // Only a comma, a quote or a line break forces quoting. The cell a"b,c is written as
        // "a""b,c", which ParseCsvRows turns back into the original.
        if (cell.find_first_of(L",\"\r\n") == std::wstring::npos)
        {
            out += cell;
            continue;
        }
        out.push_back(L'"');
        for (const wchar_t c : cell)
        {
            if (c == L'"')
            {
                out.push_back(L'"');
            }
            out.push_back(c);
        }
        out.push_back(L'"');
    }
    out.push_back(L'\n');
}

// Walks the text once, with `quoted` as its only state. Inside quotes, commas and line breaks are
// ordinary characters, so a cell can span several lines, and a quote that is never closed takes in
// the rest of the text.
std::vector<std::vector<std::wstring>> ParseCsvRows(std::wstring_view text)
{
    std::vector<std::vector<std::wstring>> lines;
    std::vector<std::wstring> line;
    std::wstring cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        if (quoted)
        {
            if (c != L'"')
            {
                cell.push_back(c);
            }
            else if (i + 1 < text.size() && text[i + 1] == L'"')
            {
                // A doubled quote stands for one quote character, and the extra step keeps the
                // second from closing the cell.
                cell.push_back(L'"');
                ++i;
            }
            else
            {
                // Closing the quotes does not end the cell. Text up to the next comma or line
                // break is still appended to it.
                quoted = false;
            }
            continue;
        }
        switch (c)
        {
        case L'"':
            // A quote opens quoted text even in the middle of a cell, so ab"c,d"e reads as the
            // single cell abc,de.
            quoted = true;
            break;
        case L',':
            line.push_back(std::move(cell));
            // A moved-from string has an unspecified value, so it is cleared before the next cell
            // is collected.
            cell.clear();
            break;
        case L'\r':
        case L'\n':
            // CR followed by LF is one line end. Counted separately, they would add a blank line
            // after every row.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            {
                ++i;
            }
            line.push_back(std::move(cell));
            cell.clear();
            lines.push_back(std::move(line));
            line.clear();
            break;
        default:
            cell.push_back(c);
            break;
        }
    }
    // Stores the last line when the text does not end in a line break. When it does, or when the
    // text is empty, this adds a line with one empty cell, which the import later removes as
    // blank.
    line.push_back(std::move(cell));
    lines.push_back(std::move(line));
    return lines;
}

void AddSettingInt(std::vector<SourceSettingRecord>& settings, std::wstring key, std::int64_t value)
{
    settings.push_back(SourceSettingRecord{std::move(key), SettingValue::Int64(value)});
}

void AddSettingText(std::vector<SourceSettingRecord>& settings, std::wstring key, std::wstring text)
{
    settings.push_back(SourceSettingRecord{std::move(key), SettingValue::Text(std::move(text))});
}

// Indices start at 0, so the first preset's keys begin with "preset.0.".
std::wstring PresetPrefix(std::size_t index)
{
    return L"preset." + std::to_wstring(index) + L".";
}

std::vector<MotionPresetRow> ReadPresets(const std::vector<SourceSettingRecord>& settings)
{
    std::vector<MotionPresetRow> rows;
    const std::int64_t count = ReadCount(settings, L"preset.count");
    for (std::int64_t i = 0; i < count; ++i)
    {
        const std::wstring prefix = PresetPrefix(static_cast<std::size_t>(i));
        MotionPresetRow row;
        row.name = Trimmed(SettingText(settings, prefix + L"name"));
        if (row.name.empty())
        {
            // Skipped presets leave no gap: if indices 0 and 2 have names and 1 has none, the
            // result has two rows.
            continue;
        }
        const std::int64_t fieldCount = ReadCount(settings, prefix + L"field.count");
        for (std::int64_t j = 0; j < fieldCount; ++j)
        {
            const std::wstring fieldPrefix = prefix + L"field." + std::to_wstring(j) + L".";
            std::wstring key = Trimmed(SettingText(settings, fieldPrefix + L"key"));
            if (key.empty())
            {
                continue;
            }
            row.fields.push_back({std::move(key), SettingText(settings, fieldPrefix + L"value")});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The columns, each known by its lower-case form; the first spelling met is kept.
class Columns
{
public:
    // names_ and folded_ grow together, so equal positions describe the same column. Adding
    // "Width" and then "width" leaves one column headed "Width".
    void Add(std::wstring name)
    {
        if (name.empty())
        {
            return;
        }
        std::wstring folded = Lowered(name);
        if (index_.emplace(folded, names_.size()).second)
        {
            names_.push_back(std::move(name));
            folded_.push_back(std::move(folded));
        }
    }

    const std::vector<std::wstring>& Names() const noexcept { return names_; }
    const std::vector<std::wstring>& Folded() const noexcept { return folded_; }

private:
    std::vector<std::wstring> names_;
    std::vector<std::wstring> folded_;
    std::unordered_map<std::wstring, std::size_t> index_;
};

std::wstring BuildCsv(const std::vector<SourceSettingRecord>& settings, const std::vector<MotionPresetRow>& rows)
{
    Columns columns;
    // Columns from the general "field." settings come first, in their stored order. The next loop
    // appends those that occur only in presets.
    for (const SourceSettingRecord& setting : settings)
    {
        // The size test leaves out a key that is just the prefix and has no name after it.
        if (setting.key.size() > kFieldPrefix.size() && setting.key.starts_with(kFieldPrefix))
        {
            columns.Add(Trimmed(std::wstring_view(setting.key).substr(kFieldPrefix.size())));
        }
    }
    for (const MotionPresetRow& row : rows)
    {
        for (const MotionPresetField& field : row.fields)
        {
            columns.Add(field.key);
        }
    }

    std::wstring text;
    // The import looks for this heading to find the name column.
    std::vector<std::wstring> cells = {L"Preset"};
    cells.insert(cells.end(), columns.Names().begin(), columns.Names().end());
    AppendCsvRow(text, cells);
    for (const MotionPresetRow& row : rows)
    {
        cells.assign(1, row.name);
        for (const std::wstring& column : columns.Folded())
        {
            // Stays empty when the preset lacks this field, so the later cells still line up with
            // the header.
            std::wstring value;
            for (const MotionPresetField& field : row.fields)
            {
                if (Lowered(field.key) == column)
                {
                    // The search goes on after a match, so the last field wins when keys differ
                    // only in letter case: Size=1 followed by size=2 exports 2.
                    value = field.value;
                }
            }
            cells.push_back(std::move(value));
        }
        AppendCsvRow(text, cells);
    }
    return text;
}

// Cells holding nothing but white space count as empty, so a line of bare commas is blank too.
bool IsBlankLine(const std::vector<std::wstring>& line)
{
    return std::all_of(line.begin(), line.end(), [](const std::wstring& cell) { return Trimmed(cell).empty(); });
}

} // namespace

CoreResult ExportMotionTemplateSourcePresetCsv(const std::filesystem::path& path,
                                               const std::vector<SourceSettingRecord>& settings)
{
    const std::vector<MotionPresetRow> rows = ReadPresets(settings);
    if (rows.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.a4e5d943cf306f07");
    }
    const std::wstring text = BuildCsv(settings, rows);
    if (path.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Motion Template preset CSV export path is required.");
    }
    const std::wstring pathText = Paths::ToWideText(path);
    std::string bytes;
    if (!Text::TryWideToUtf8(text, bytes))
    {
        // Text that is not valid Unicode is refused; an empty file is never written.
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.57c90323b6070a11", pathText);
    }
    // A bare file name has no parent, and there is no directory to create.
    if (path.has_parent_path())
    {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        // Only the error code is tested, because create_directories also returns false when the
        // directory already exists.
        if (error)
        {
            return Localization::Failure(CoreErrorCode::StorageFailed, L"native.f025824bd847da8f",
                                         Paths::ToWideText(path.parent_path()),
                                         static_cast<std::uint32_t>(error.value()));
        }
    }
    // The new file is written beside the old one and replaces it whole, so a failed
    // export keeps the previous file.
    Paths::AtomicFileOutput output;
    if (output.Open(path).Failed())
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.3819d057fe077557", pathText);
    }
    output.stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a delayed write error into the stream state before the check below. That
    // check short-circuits, so Commit is not called on a failed stream and the previous file stays
    // in place.
    output.stream.flush();
    if (!output.stream || output.Commit().Failed())
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.57c90323b6070a11", pathText);
    }
    return CoreOk();
}

CoreResult ImportMotionTemplateSourcePresetCsv(const std::filesystem::path& path,
                                               std::vector<SourceSettingRecord>& settings)
{
    // Cleared before any check, so after a failure the caller has an empty list and not its
    // earlier content.
    settings.clear();
    if (path.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Motion Template preset CSV import path is required.");
    }
    const std::wstring pathText = Paths::ToWideText(path);
    // Binary mode delivers line ends unchanged, and ParseCsvRows accepts CR, LF and the pair.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.89382cacd3c410bb", pathText);
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.89382cacd3c410bb", pathText);
    }
    std::wstring text;
    // An empty file skips decoding and fails further down, once its single blank line has been
    // removed.
    if (!bytes.empty() && !Text::TryUtf8ToWide(bytes, text))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.9376d96034641299");
    }

    std::vector<std::vector<std::wstring>> lines = ParseCsvRows(text);
    // Runs before the header is taken, so blank lines above the header do no harm.
    std::erase_if(lines, IsBlankLine);
    if (lines.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.d8ef70d702c0bb0c", pathText);
    }
    const std::vector<std::wstring>& header = lines.front();
    // Without a "Preset" heading in any letter case, the first column supplies the names.
    std::size_t nameColumn = 0;
    for (std::size_t i = 0; i < header.size(); ++i)
    {
        if (Lowered(Trimmed(header[i])) == L"preset")
        {
            nameColumn = i;
            break;
        }
    }
    // A header alone is refused, so a successful import yields at least one preset.
    if (lines.size() == 1)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.fb49c04e7024e9a6", pathText);
    }

    std::vector<MotionPresetRow> rows;
    for (std::size_t l = 1; l < lines.size(); ++l)
    {
        const std::vector<std::wstring>& line = lines[l];
        MotionPresetRow row;
        row.name = nameColumn < line.size() ? Trimmed(line[nameColumn]) : std::wstring();
        if (row.name.empty())
        {
            // The number is the row's position among the data lines: a nameless third line becomes
            // "Preset 3".
            row.name = L"Preset " + std::to_wstring(rows.size() + 1);
        }
        for (std::size_t c = 0; c < header.size(); ++c)
        {
            std::wstring key = Trimmed(header[c]);
            if (c == nameColumn || key.empty())
            {
                continue;
            }
            // A line shorter than the header gets empty values, and cells beyond the header are
            // ignored. Every preset therefore has the same fields in header order.
            row.fields.push_back({std::move(key), c < line.size() ? line[c] : std::wstring()});
        }
        rows.push_back(std::move(row));
    }

    std::vector<SourceSettingRecord> result;
    // One preset named A with a column speed holding 5 gives preset.count=1, preset.0.name=A,
    // preset.0.field.count=1, preset.0.field.0.key=speed and preset.0.field.0.value=5.
    AddSettingInt(result, L"preset.count", static_cast<std::int64_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const std::wstring prefix = PresetPrefix(i);
        AddSettingText(result, prefix + L"name", rows[i].name);
        AddSettingInt(result, prefix + L"field.count", static_cast<std::int64_t>(rows[i].fields.size()));
        for (std::size_t j = 0; j < rows[i].fields.size(); ++j)
        {
            const std::wstring fieldPrefix = prefix + L"field." + std::to_wstring(j) + L".";
            AddSettingText(result, fieldPrefix + L"key", rows[i].fields[j].key);
            AddSettingText(result, fieldPrefix + L"value", rows[i].fields[j].value);
        }
    }
    // The caller's list is filled only here, so it never holds a partly built import.
    settings = std::move(result);
    return CoreOk();
}

} // namespace Orvex::Native::Core
