#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The in-memory records of the missing-file repair: the files a scan found missing, the
// candidates a folder search offers for them and the replacements the user chose. None
// of them is stored. A missing file, its candidates and its replacement share one key:
// (source_id, content_item_id, path_key, filter_node_id).
namespace Orvex::Native::Core
{

// One local file that a source setting, a dynamic content item or a filter parameter of
// the active collection names and that does not exist (or is a folder).
struct MissingSourceFileRecord
{
    // Empty for a file of a filter that a scene, a scene item or an audio bus owns.
    std::wstring source_id;
    // The dynamic content item whose content path is missing; empty for other rows.
    std::wstring content_item_id;
    // The owner's name: the source, the scene of a scene or item filter, or "Audio bus".
    std::wstring source_name;
    // The owning source's type; 0 when the owner is not a source.
    std::uint32_t source_type_value = 0;
    // A source setting key, "contentPath", or the filter parameter's id.
    std::wstring path_key;
    // The kind of file as the user sees it ("Video file", "Slide", "<filter>: <parameter>").
    std::wstring label;
    std::filesystem::path path;
    std::wstring filter_node_id;
    // A missing motion template id; empty on the rows of the file scan.
    std::wstring template_id;

    bool operator==(const MissingSourceFileRecord&) const = default;
};

// A motion template that a source of the active collection chooses by id.
struct SourceTemplateReferenceRecord
{
    std::wstring source_id;
    std::wstring source_name;
    std::wstring template_id;
    std::uint32_t source_type_value = 0;
    // "templateId" or "infoTemplate.id".
    std::wstring path_key;

    bool operator==(const SourceTemplateReferenceRecord&) const = default;
};

// An installed motion template the user can choose for a missing one.
struct SourceTemplateOptionRecord
{
    std::wstring template_id;
    std::wstring name;

    bool operator==(const SourceTemplateOptionRecord&) const = default;
};

// One file found for one missing row.
struct MissingSourceFileMatchRecord
{
    std::wstring source_id;
    std::wstring content_item_id;
    std::wstring path_key;
    std::filesystem::path candidate_path;
    std::wstring filter_node_id;

    bool operator==(const MissingSourceFileMatchRecord&) const = default;
};

// A prepared edit of one source setting that applies only while the setting still holds
// `expected_text`.
struct MissingSourceSettingChange
{
    std::wstring key;
    std::wstring expected_text;
    std::wstring replacement_text;

    bool operator==(const MissingSourceSettingChange&) const = default;
};

// The replacement chosen for one missing row.
struct MissingSourceFileReplacementRecord
{
    std::wstring source_id;
    // Empty unless the row is a dynamic content item.
    std::wstring content_item_id;
    // "templateId" or "infoTemplate.id" (with no filter) for a template choice.
    std::wstring path_key;
    // Empty clears the stored path (and removes a dynamic content item); empty for a
    // template choice.
    std::filesystem::path replacement_path;
    // Not empty for a filter file.
    std::wstring filter_node_id;
    // The chosen motion template id of a template choice.
    std::wstring template_id;
    // When not empty, applied instead of `replacement_path`.
    std::vector<MissingSourceSettingChange> setting_changes;

    bool operator==(const MissingSourceFileReplacementRecord&) const = default;
};

// Shared between a running folder search and the thread that started it.
struct MissingSourceFileScanProgress
{
    // Set by the caller; the search stops at its next check.
    std::atomic<bool> cancel_requested{false};
    // Directory entries the folder walk has visited so far.
    std::atomic<std::uint64_t> entries_scanned{0};
    // Written once when the walk ends: it stopped early or skipped something.
    std::atomic<bool> incomplete{false};
};

} // namespace Orvex::Native::Core
