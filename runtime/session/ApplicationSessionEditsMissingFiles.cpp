// The missing files of the active collection: listed (the file scan's rows and the motion
// templates that are not installed), searched for in a folder, replaced and deleted. The
// last two are workspace edits of one saved change each; the first two change nothing.

#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/MotionTemplateReferences.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Lists missing files and installable templates, then uses that listing as the base for the other
// work: the folder search filters it, and deletion makes it afresh to check the caller's rows
// against it. Replacement and deletion prepare template override changes on private copies of the
// sources, then send the whole batch to the core in one call. A refusal during preparation returns
// before that call, so no part of the batch is applied.
constexpr std::size_t kLargestDeleteSelection = 4096;

using EntryKey = std::tuple<std::wstring, std::wstring, std::wstring, std::wstring>;

// Identifies the place of a reference, not what it points to. Path and template id are left out on
// purpose: deletion compares them separately to notice that a row with the same key has changed.
EntryKey KeyOf(const Core::MissingSourceFileRecord& entry)
{
    return {entry.source_id, entry.content_item_id, entry.path_key, entry.filter_node_id};
}

// Matches the two keys that hold a template's id, one for the source's own template and one for
// its info template.
bool IsTemplateChoiceKey(std::wstring_view key) noexcept
{
    return key == L"templateId" || key == L"infoTemplate.id";
}

// These keys name a package file; replacement rewrites them to the matching id key, since a
// template is chosen by id.
bool IsTemplatePackagePathKey(std::wstring_view key) noexcept
{
    return key == L"templatePackagePath" || key == L"infoTemplate.packagePath";
}

// Matches by prefix, as the rest of the key varies. "infoTemplate.id" is not an override, because
// "overrides." has to follow the first dot.
bool IsTemplateOverrideKey(std::wstring_view key) noexcept
{
    return key.starts_with(L"templateOverride.") || key.starts_with(L"infoTemplate.overrides.");
}

// Takes a message key, not finished text; UiMessage looks up the wording.
RuntimeResult Refusal(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

// The error_code overload does not throw on a file system error but returns false, so a path that
// cannot be examined counts as absent.
bool FileExists(const std::filesystem::path& path) noexcept
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Returns a pointer into the caller's vector so that the copy can be edited in place. It stays
// valid only while the vector is not resized; null means no source has that id.
Core::SourceDefinitionRecord* FindSourceCopy(std::vector<Core::SourceDefinitionRecord>& sources,
                                             std::wstring_view sourceId)
{
    for (Core::SourceDefinitionRecord& source : sources)
    {
        if (source.id == sourceId)
        {
            return &source;
        }
    }
    return nullptr;
}

} // namespace

// Joins two findings in one list: the core's file scan, then a row for each template reference
// without an installed package. Both outputs are cleared first, and every failure leaves the
// entries empty. The template options are optional and are filled only when the collection refers
// to a template at all.
RuntimeResult
ApplicationSession::FindCoreMissingSourceFiles(std::vector<Core::MissingSourceFileRecord>& entries,
                                               std::vector<Core::SourceTemplateOptionRecord>* templateOptions) const
{
    entries.clear();
    if (templateOptions != nullptr)
    {
        templateOptions->clear();
    }
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (const Core::CoreResult found = core->FindMissingSourceFilesInActiveCollection(entries); found.Failed())
    {
        entries.clear();
        return CoreResultToRuntimeStatus(found);
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const std::vector<Core::SourceTemplateReferenceRecord> references =
        domain ? Core::WorkspaceSession::SourceTemplateReferences(*domain)
               : std::vector<Core::SourceTemplateReferenceRecord>{};
    // Without template references the motion session is not needed, so a null one is no error in
    // that case.
    if (references.empty())
    {
        return RuntimeOk();
    }
    // The file rows found so far are dropped, so a caller cannot take half a listing for a full
    // one.
    if (motionSession == nullptr)
    {
        entries.clear();
        return Refusal(RuntimeCode::Failed, L"native.68ba9104239d56e3");
    }
    // A package counts as installed only while its file is there.
    std::unordered_set<std::wstring> installed;
    for (const Motion::MotionTemplatePackageRecord& package : motionSession->Snapshot().Packages)
    {
        if (FileExists(package.PackagePath))
        {
            installed.insert(package.TemplateId);
            if (templateOptions != nullptr)
            {
                templateOptions->push_back({package.TemplateId, package.Name});
            }
        }
    }
    // Rows follow references, not templates: two sources that use the same absent template give
    // two rows, each with its own source id.
    for (const Core::SourceTemplateReferenceRecord& reference : references)
    {
        if (installed.contains(reference.template_id))
        {
            continue;
        }
        // Only the template id says what is missing; the row's path is not filled in, as there is
        // no single file to name.
        Core::MissingSourceFileRecord& entry = entries.emplace_back();
        entry.source_id = reference.source_id;
        entry.source_name = reference.source_name;
        entry.source_type_value = reference.source_type_value;
        entry.path_key = reference.path_key;
        entry.label = L"Template";
        entry.template_id = reference.template_id;
    }
    return RuntimeOk();
}

// Searches for the rows of a fresh listing, so files repaired since the caller's last listing are
// not looked for again.
RuntimeResult ApplicationSession::MatchCoreMissingSourceFilesInDirectory(
    const std::filesystem::path& folder, std::vector<Core::MissingSourceFileMatchRecord>& matches,
    Core::MissingSourceFileScanProgress* progress, const std::vector<Core::MissingSourceFileReplacementRecord>& anchors)
{
    matches.clear();
    std::vector<Core::MissingSourceFileRecord> entries;
    if (RuntimeResult listed = FindCoreMissingSourceFiles(entries); listed.Failed())
    {
        return listed;
    }
    // A missing template is replaced by choosing an installed one, never by a file found
    // on disk; a filter's parameter of that name is an ordinary file.
    std::erase_if(entries, Core::IsMissingTemplateReference);
    return CoreResultToRuntimeStatus(
        Core::WorkspaceSession::MatchMissingSourceFileEntries(entries, folder, matches, progress, anchors));
}

// Rewrites a private copy of the requests into the form the core takes. Template overrides get
// their setting changes, template choices are checked against the installed packages, and ordinary
// files pass through untouched. The first problem ends the whole batch with a count of 0.
RuntimeResult ApplicationSession::ApplyCoreMissingSourceFileReplacements(
    const std::vector<Core::MissingSourceFileReplacementRecord>& replacements, std::uint64_t& updatedCount)
{
    updatedCount = 0;
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return Refusal(RuntimeCode::Failed, L"native.ApplicationSession.7a6a2e7ba8aa");
    }
    std::vector<Core::MissingSourceFileReplacementRecord> prepared = replacements;
    const Core::DomainSnapshot domain = core->DomainState();
    // Holds only sources of the active collection, so an override aimed at a source elsewhere is
    // answered with NotFound.
    std::vector<Core::SourceDefinitionRecord> sources = Core::WorkspaceSession::SourcesInActiveCollection(domain);
    // Read at the first template choice and reused for the rest, so that all choices in a batch
    // are judged by the same catalog and a batch without any does not read it.
    std::optional<Motion::MotionTemplateCatalogSnapshot> catalog;
    for (Core::MissingSourceFileReplacementRecord& replacement : prepared)
    {
        // Changes supplied by the caller are thrown away; only those prepared below reach the
        // core.
        replacement.setting_changes.clear();
        // A filter's parameter of the same name is left alone. On the source itself
        // "templatePackagePath" becomes "templateId", and "infoTemplate.packagePath" becomes
        // "infoTemplate.id". This has to happen before the choice test further down, which knows
        // only the id keys.
        if (replacement.filter_node_id.empty() && IsTemplatePackagePathKey(replacement.path_key))
        {
            // A template is replaced by id, so a file path given for it is refused instead of
            // ignored.
            if (!replacement.replacement_path.empty())
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.06dadb7a48ed6f48");
            }
            replacement.path_key = replacement.path_key == L"templatePackagePath" ? L"templateId" : L"infoTemplate.id";
        }
        if (IsTemplateOverrideKey(replacement.path_key))
        {
            Core::SourceDefinitionRecord* source = FindSourceCopy(sources, replacement.source_id);
            if (source == nullptr)
            {
                return Refusal(RuntimeCode::NotFound, L"native.ApplicationSession.f202b28748be");
            }
            // The copy stays changed, so later overrides of the same source build on it.
            if (const Core::CoreResult prepared = Motion::Sources::PrepareMotionSourceAssetReplacement(
                    *source, replacement.path_key, replacement.replacement_path, replacement.setting_changes);
                prepared.Failed())
            {
                return CoreResultToRuntimeStatus(prepared);
            }
        }
        else if (IsTemplateChoiceKey(replacement.path_key) && !replacement.template_id.empty())
        {
            if (motionSession == nullptr)
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.2cba657448c737c1");
            }
            if (!catalog)
            {
                catalog = motionSession->Snapshot();
            }
            const Motion::MotionTemplatePackageRecord* package = nullptr;
            for (const Motion::MotionTemplatePackageRecord& candidate : catalog->Packages)
            {
                if (candidate.TemplateId == replacement.template_id)
                {
                    package = &candidate;
                    break;
                }
            }
            // The document is read only to prove that the package can still be opened; its content
            // is not used. The null test comes first because the read needs the package's path.
            Motion::MotionTemplateDocumentSnapshot document;
            if (package == nullptr ||
                Motion::MotionSession::ReadDocumentPackageSnapshot(package->PackagePath, document).Failed())
            {
                return Refusal(RuntimeCode::NotFound, L"native.26760dbc56eed1e2");
            }
            // An info template must be a motion graphic, while the source's own template may be of
            // another kind.
            if (replacement.path_key == L"infoTemplate.id" &&
                !Motion::Sources::MotionTemplatePackageIsMotionGraphic(*package))
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.1a5daad1c6d63d34");
            }
        }
    }
    return CompleteCoreOperation(core->ApplyMissingSourceFileReplacements(prepared, updatedCount));
}

// Wraps one file replacement into a batch of one. Neither a filter node nor a template id is set,
// so this form cannot address a filter's parameter or choose a template.
RuntimeResult ApplicationSession::ApplyCoreMissingSourceFileReplacement(const std::wstring& sourceId,
                                                                        const std::wstring& itemId,
                                                                        const std::wstring& settingKey,
                                                                        const std::filesystem::path& path,
                                                                        bool& updated)
{
    Core::MissingSourceFileReplacementRecord replacement;
    replacement.source_id = sourceId;
    replacement.content_item_id = itemId;
    replacement.path_key = settingKey;
    replacement.replacement_path = path;
    std::uint64_t count = 0;
    RuntimeResult result = ApplyCoreMissingSourceFileReplacements({replacement}, count);
    // Success alone is not enough: when the core succeeds with a count of 0, nothing was replaced
    // and the flag is false.
    updated = result.Succeeded() && count != 0;
    return result;
}

// Deletes either the rows handed in or, with deleteAll, whatever is missing now. In both cases the
// files are listed afresh, and a selection that no longer fits that listing is refused whole.
RuntimeResult
ApplicationSession::DeleteCoreMissingSourceFiles(const std::vector<Core::MissingSourceFileRecord>& entries,
                                                 std::uint64_t& deletedCount, bool deleteAll,
                                                 const std::wstring& collectionId)
{
    deletedCount = 0;
    Core::CoreSession* core = coreSession.get();
    // The two forms exclude each other: deleteAll must come with no entries, and a selection needs
    // 1 to 4096 of them, so 4097 are refused. The limit does not apply to deleteAll.
    const bool requestValid =
        deleteAll ? entries.empty() : !entries.empty() && entries.size() <= kLargestDeleteSelection;
    if (core == nullptr || !requestValid)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"missingFiles.delete.request");
    }
    // This same state goes to the core with the deletion at the end, so the core receives the
    // state on which the choices here were based.
    const Core::DomainSnapshot domain = core->DomainState();
    if (deleteAll)
    {
        // With deleteAll no rows tie the request to a collection, so the caller must name the one
        // it means. If another has become active since, its files are not deleted.
        const Core::CollectionRecord* active = Core::FindActiveCollection(domain);
        if (collectionId.empty() || active == nullptr || active->id != collectionId)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"missingFiles.delete.collectionChanged");
        }
    }
    std::vector<Core::MissingSourceFileRecord> current;
    if (RuntimeResult listed = FindCoreMissingSourceFiles(current); listed.Failed())
    {
        return listed;
    }
    const std::vector<Core::MissingSourceFileRecord>& requested = deleteAll ? current : entries;
    // Only deleteAll gets here with nothing, as an empty selection was refused above. Nothing
    // missing counts as success, with a count of 0.
    if (requested.empty())
    {
        return RuntimeOk();
    }
    // Points into the fresh listing, which must therefore stay unchanged until the loop below is
    // done.
    std::map<EntryKey, const Core::MissingSourceFileRecord*> index;
    for (const Core::MissingSourceFileRecord& entry : current)
    {
        index.try_emplace(KeyOf(entry), &entry);
    }
    std::vector<Core::SourceDefinitionRecord> sources = domain.source_definitions;
    std::set<EntryKey> seen;
    std::vector<Core::MissingSourceFileRecord> deleting;
    std::vector<Core::MissingSourceFileReplacementRecord> replacements;
    deleting.reserve(requested.size());
    for (const Core::MissingSourceFileRecord& entry : requested)
    {
        const EntryKey key = KeyOf(entry);
        const auto found = index.find(key);
        // A repeated row, an unknown one, or one whose path or template has changed makes the
        // request stale. If a row was listed with one path and the setting now holds another, the
        // key still matches but the path does not. The end test has to come before the iterator is
        // used.
        if (!seen.insert(key).second || found == index.end() || found->second->path != entry.path ||
            found->second->template_id != entry.template_id)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"missingFiles.delete.stale");
        }
        // The fresh record is taken, not the caller's, so fields that were not compared, such as
        // the source name, also come from the current listing.
        deleting.push_back(*found->second);
        // Only template overrides on the source itself need prepared setting changes. Other rows,
        // including a filter's parameters, go to the core in the deletion list alone.
        if (!entry.filter_node_id.empty() || !IsTemplateOverrideKey(entry.path_key))
        {
            continue;
        }
        Core::SourceDefinitionRecord* source = FindSourceCopy(sources, entry.source_id);
        if (source == nullptr)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"missingFiles.delete.assetSourceChanged");
        }
        // Pairs the override with its setting changes, made by the same helper that replacement
        // uses but with an empty path in place of a new file.
        Core::MissingSourceFileReplacementRecord& replacement = replacements.emplace_back();
        replacement.source_id = entry.source_id;
        replacement.path_key = entry.path_key;
        // The copy keeps the change, so later overrides of the same source build on it.
        if (const Core::CoreResult prepared = Motion::Sources::PrepareMotionSourceAssetReplacement(
                *source, entry.path_key, {}, replacement.setting_changes);
            prepared.Failed())
        {
            return CoreResultToRuntimeStatus(prepared);
        }
    }
    // Rows and override changes go over together, so both belong to one core operation; the core
    // reports how many were deleted.
    return CompleteCoreOperation(core->DeleteMissingSourceFiles(domain, deleting, replacements, deletedCount));
}

} // namespace Orvex::Native::Runtime
