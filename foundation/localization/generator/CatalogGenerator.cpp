// Turns the catalog sources into the compiled-in tables of the localization
// catalogs: the sorted key table (a key's position is its message id), one
// zlib-compressed payload of message records per language, and the metadata
// fragment of the catalog document handed to the user-interface host.

#include "foundation/localization/generator/CatalogTool.h"

#include "foundation/localization/generator/CatalogSources.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace Orvex::Build::Localization
{
namespace
{

// The run-time loader refuses larger catalogs.
constexpr std::size_t kMaximumDecompressedBytes = 8u * 1024u * 1024u;
// Wide literals are split into chunks of at most this many characters.
constexpr std::size_t kChunkCharacters = 2048;

void AppendLittleEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

// The JSON string form the run-time writer uses: quote and backslash escaped,
// characters below U+0020 as \u00XX, everything else as it is.
void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text)
    {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\')
        {
            out.push_back('\\');
            out.push_back(ch);
        }
        else if (byte < 0x20)
        {
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xFu]);
        }
        else
        {
            out.push_back(ch);
        }
    }
    out.push_back('"');
}

// True for a composite format text: "{", decimal digits, then "}", "," or ":".
bool HasNumberedPlaceholder(std::string_view text)
{
    for (std::size_t index = 0; index < text.size(); ++index)
    {
        if (text[index] != '{')
        {
            continue;
        }
        std::size_t next = index + 1;
        while (next < text.size() && text[next] >= '0' && text[next] <= '9')
        {
            ++next;
        }
        if (next > index + 1 && next < text.size() && (text[next] == '}' || text[next] == ',' || text[next] == ':'))
        {
            return true;
        }
    }
    return false;
}

// One C++ wide string literal for already validated UTF-8 text.
std::string WideLiteral(const std::u32string& text)
{
    std::string out = "L\"";
    char buffer[16];
    for (const char32_t ch : text)
    {
        if (ch == U'"' || ch == U'\\')
        {
            out.push_back('\\');
            out.push_back(static_cast<char>(ch));
        }
        else if (ch >= 0x20 && ch < 0x7F)
        {
            out.push_back(static_cast<char>(ch));
        }
        else if (ch < 0x80)
        {
            std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(ch));
            out.append(buffer);
        }
        else
        {
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(ch));
            out.append(buffer);
        }
    }
    out.push_back('"');
    return out;
}

std::string WideLiteral(std::string_view utf8)
{
    std::u32string decoded;
    DecodeUtf8(utf8, decoded);
    return WideLiteral(decoded);
}

std::string BuildMetadata(const CatalogSources& sources)
{
    std::string out = "\"formats\":[";
    bool first = true;
    for (const CatalogEntry& entry : sources.entries[0])
    {
        if (HasNumberedPlaceholder(entry.text))
        {
            out.append(first ? "" : ",");
            AppendJsonString(out, entry.key);
            first = false;
        }
    }
    out.append("],\"languages\":[");
    first = true;
    for (const LanguageInfo& language : sources.languages)
    {
        out.append(first ? "{\"direction\":" : ",{\"direction\":");
        AppendJsonString(out, language.direction);
        out.append(",\"id\":");
        AppendJsonString(out, language.id);
        out.append(",\"label\":");
        AppendJsonString(out, language.label);
        out.push_back('}');
        first = false;
    }
    out.append("],\"optionGroups\":{");
    for (std::size_t index = 0; index < sources.options.size(); ++index)
    {
        const OptionEntry& option = sources.options[index];
        const bool opensGroup = index == 0 || sources.options[index - 1].group != option.group;
        if (opensGroup)
        {
            if (index != 0)
            {
                out.append("},");
            }
            AppendJsonString(out, option.group);
            out.append(":{");
        }
        else
        {
            out.push_back(',');
        }
        AppendJsonString(out, option.option);
        out.push_back(':');
        AppendJsonString(out, option.key);
    }
    out.append(sources.options.empty() ? "}" : "}}");
    out.append(",\"propertyLabels\":{");
    first = true;
    for (const PropertyLabel& label : sources.properties)
    {
        out.append(first ? "" : ",");
        AppendJsonString(out, label.property);
        out.push_back(':');
        AppendJsonString(out, label.key);
        first = false;
    }
    out.push_back('}');
    return out;
}

bool Compress(const std::string& records, std::string& compressed)
{
    uLongf size = compressBound(static_cast<uLong>(records.size()));
    compressed.assign(size, '\0');
    const int status =
        compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(records.data()),
                  static_cast<uLong>(records.size()), Z_BEST_COMPRESSION);
    if (status != Z_OK)
    {
        return false;
    }
    compressed.resize(size);
    return true;
}

void WriteBytes(std::ostream& out, const std::string& bytes)
{
    char buffer[8];
    for (std::size_t index = 0; index < bytes.size(); ++index)
    {
        std::snprintf(buffer, sizeof buffer, "0x%02x,",
                      static_cast<unsigned>(static_cast<unsigned char>(bytes[index])));
        out << (index % 20 == 0 ? "\n    " : "") << buffer;
    }
    out << '\n';
}

} // namespace

int GenerateCatalogTables(const std::filesystem::path& catalogRoot, const std::filesystem::path& output)
{
    CatalogSources sources;
    std::vector<std::string> errors;
    if (!ReadCatalogSources(catalogRoot, sources, errors))
    {
        for (const std::string& error : errors)
        {
            std::cerr << error << '\n';
        }
        return 1;
    }

    const std::vector<CatalogEntry>& english = sources.entries[0];
    std::ostringstream out;
    out << "// Generated from the localization catalog sources. Do not edit.\n"
           "#include \"foundation/localization/CatalogData.h\"\n\n"
           "namespace Orvex::Native::Core::Localization::Detail\n{\nnamespace\n{\n\n";

    out << "// " << english.size() << " keys, sorted by code unit.\n";
    if (!english.empty())
    {
        out << "constexpr std::wstring_view kMessageKeys[] = {\n";
        for (const CatalogEntry& entry : english)
        {
            out << "    " << WideLiteral(entry.key) << ",\n";
        }
        out << "};\n\n";
    }

    std::vector<std::size_t> decompressedSizes;
    for (std::size_t language = 0; language < sources.languages.size(); ++language)
    {
        std::string records;
        for (const CatalogEntry& entry : sources.entries[language])
        {
            const auto id = static_cast<std::uint32_t>(
                std::lower_bound(english.begin(), english.end(), entry.key,
                                 [](const CatalogEntry& item, const std::string& key) { return item.key < key; }) -
                english.begin());
            AppendLittleEndian32(records, id);
            AppendLittleEndian32(records, static_cast<std::uint32_t>(entry.text.size()));
            records.append(entry.text);
        }
        if (records.size() > kMaximumDecompressedBytes)
        {
            std::cerr << catalogRoot.string() << '/' << sources.languages[language].id
                      << ": error: the catalog exceeds " << kMaximumDecompressedBytes << " bytes\n";
            return 1;
        }
        std::string compressed;
        if (!Compress(records, compressed))
        {
            std::cerr << "error: the " << sources.languages[language].id << " catalog could not be compressed\n";
            return 1;
        }
        decompressedSizes.push_back(records.size());
        out << "// " << sources.languages[language].id << ": " << sources.entries[language].size() << " messages.\n"
            << "constexpr unsigned char kPayload" << language << "[] = {";
        WriteBytes(out, compressed);
        out << "};\n\n";
    }

    out << "constexpr CatalogDescriptor kCatalogs[] = {\n";
    for (std::size_t language = 0; language < sources.languages.size(); ++language)
    {
        const LanguageInfo& info = sources.languages[language];
        out << "    {" << WideLiteral(info.id) << ", " << WideLiteral(info.direction) << ", "
            << WideLiteral(info.fontFamily) << ", kPayload" << language << ", sizeof(kPayload" << language << "), "
            << decompressedSizes[language] << "u},\n";
    }
    out << "};\n\n";

    std::u32string metadata;
    DecodeUtf8(BuildMetadata(sources), metadata);
    out << "constexpr std::wstring_view kCatalogMetadata[] = {\n";
    for (std::size_t start = 0; start < metadata.size(); start += kChunkCharacters)
    {
        out << "    " << WideLiteral(metadata.substr(start, kChunkCharacters)) << ",\n";
    }
    if (metadata.empty())
    {
        out << "    L\"\",\n";
    }
    out << "};\n\n} // namespace\n\n"
           "const CatalogData& CompiledCatalogData() noexcept\n{\n"
           "    static constexpr CatalogData data{"
        << (english.empty() ? "{}" : "kMessageKeys")
        << ", kCatalogs, kCatalogMetadata};\n"
           "    return data;\n}\n\n"
           "} // namespace Orvex::Native::Core::Localization::Detail\n";

    const std::string text = out.str();
    {
        // Leave an unchanged file alone so that nothing recompiles for nothing.
        std::ifstream existing(output, std::ios::binary);
        std::ostringstream current;
        current << existing.rdbuf();
        if (existing && current.str() == text)
        {
            return 0;
        }
    }
    std::filesystem::create_directories(output.parent_path());
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
    {
        std::cerr << output.string() << ": error: the generated catalog cannot be written\n";
        return 1;
    }
    return 0;
}

} // namespace Orvex::Build::Localization
