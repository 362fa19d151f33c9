#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A collection's transition board as a small JSON file that names scenes and
// transitions by name, so that a board can move to another collection or machine.
// Decoding resolves the names against a collection and changes nothing.
namespace Orvex::Native::Core
{

inline constexpr std::size_t kTransitionBoardTextLimit = 2097152;
inline constexpr std::size_t kTransitionBoardFileLimit = 4194304;
inline constexpr std::size_t kTransitionBoardRuleLimit = 100000;

// The board of the collection as UTF-8 JSON text: every rule, or those of `ruleIds`.
CoreResult EncodeTransitionBoardArchive(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                        const std::vector<std::wstring>& ruleIds, std::string& archive);

// Encodes and replaces the file at `path` whole (a temporary file beside it is renamed
// over it), creating missing folders.
CoreResult ExportTransitionBoardFile(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     const std::vector<std::wstring>& ruleIds, const std::filesystem::path& path);

// The enabled flag and the rules of a board text, with ids resolved in the
// collection and empty rule ids. On failure both may hold partial results.
CoreResult DecodeTransitionBoardArchive(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                        std::string_view text, bool& enabled,
                                        std::vector<TransitionBoardRuleRecord>& rules);
CoreResult DecodeTransitionBoardArchive(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                        std::string_view text, bool& enabled,
                                        std::vector<TransitionBoardRuleRecord>& rules, std::size_t maxBytes);

// Reads a board file of at most 4 MiB and decodes it.
CoreResult ImportTransitionBoardFile(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                     const std::filesystem::path& path, bool& enabled,
                                     std::vector<TransitionBoardRuleRecord>& rules);

} // namespace Orvex::Native::Core
