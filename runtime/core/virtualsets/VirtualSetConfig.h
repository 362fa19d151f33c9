#pragma once

#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <map>
#include <string>
#include <string_view>

// The "config.xml" document of a virtual set or multilayer layout and the reading
// rules shared by everything that reads set files. Every function throws InvalidSet.
namespace Orvex::Native::Core::VirtualSets
{

// Reads a document of at most 1 MiB. The root must match the kind; with
// `acceptVirtualSetRoot` a multilayer read also takes a "virtualSet" root. Id, Name,
// Folder and NameKey stay empty for the caller.
Set ParseConfig(std::string_view utf8, Kind kind, bool acceptVirtualSetRoot);

// The document of a multilayer layout: indented with tabs, UTF-8, no byte-order mark.
std::string EncodeMultilayerLayout(const Set& set);

// The image files the set needs beside its document: file name to whether it may be
// missing (only artwork every naming layer of which is dynamic).
std::map<std::wstring, bool> Assets(const Set& set);

// Space, tab, line feed and carriage return removed from both ends.
std::string_view Trim(std::string_view text);
// ASCII A-Z lower-cased.
std::string Lower(std::string_view text);
// A trimmed number within min..max; the whole text must be the number.
double Number(std::string_view text, double min, double max);
// A file name beside config.xml: PNG, or for artwork also JPEG. Empty means no file.
std::wstring AssetName(std::string_view text, bool uvMap);
// Whether the part of a file name before its first dot names a reserved device.
bool IsReservedDeviceName(std::string_view name);

} // namespace Orvex::Native::Core::VirtualSets
