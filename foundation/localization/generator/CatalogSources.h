#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Reading the readable catalog sources below the catalog folder:
//
//   languages.tsv              the catalogs in their fixed order: id, direction ("ltr"
//                              or "rtl"), font family, the language's own name
//   en-US/*.tsv                key, TAB, English text: every key of the product
//   <language id>/*.tsv        key, TAB, translated text: any subset of the keys
//   option-groups/*.tsv        option set, TAB, option name, TAB, key
//   property-labels/*.tsv      property name, TAB, key
//
// Every file is UTF-8. Blank lines and lines starting with "#" are skipped; a text runs
// from the first TAB to the end of the line (a trailing CR is dropped) and is taken as
// it stands. Each area owns its own file in each folder.
namespace Orvex::Build::Localization
{

struct SourceLocation
{
    std::string file;
    std::size_t line = 0;
};

std::string Describe(const SourceLocation& location);

struct CatalogEntry
{
    std::string key;
    std::string text;
    SourceLocation where;
};

struct LanguageInfo
{
    std::string id;
    std::string direction;
    std::string fontFamily;
    std::string label;
};

struct OptionEntry
{
    std::string group;
    std::string option;
    std::string key;
    SourceLocation where;
};

struct PropertyLabel
{
    std::string property;
    std::string key;
    SourceLocation where;
};

struct CatalogSources
{
    std::vector<LanguageInfo> languages;
    // Per language, in the order of `languages`, sorted by key. Index 0 is en-US and
    // holds every key.
    std::vector<std::vector<CatalogEntry>> entries;
    std::vector<OptionEntry> options;
    std::vector<PropertyLabel> properties;
};

// Reads and checks everything below `root`. Problems are appended to `errors` as
// "file:line: error: ..." lines; returns true when there were none.
bool ReadCatalogSources(const std::filesystem::path& root, CatalogSources& sources, std::vector<std::string>& errors);

// Decodes strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool DecodeUtf8(std::string_view text, std::u32string& out);

// Dotted ASCII names: two or more non-empty parts of letters, digits, "_" and "-",
// separated by ".".
bool IsWellFormedKey(std::string_view key);

} // namespace Orvex::Build::Localization
