// Workspace archives, collection and layout packages, and the guard that lets the
// motion template library change only templates no source uses.
#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/DomainArchive.h"
#include "runtime/core/workspace/rules/MotionTemplateReferences.h"

namespace Orvex::Native::Core
{

// Package exports build a separate snapshot under the session lock and write the file after
// releasing it, so slow disk work does not hold up the session. Package imports go the other way:
// the file is loaded first, and only a package that loaded enters the edit. Whole-domain archives
// differ, since their file work happens inside the lock or the edit.
// MutateUnreferencedMotionTemplate runs a caller's action under the lock once the template proves
// unused.
CoreResult CoreSession::ExportDomain(const std::filesystem::path& path)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core domain cannot be exported before Core opens.");
    }
    return workspace_.ExportDomain(path);
}

CoreResult CoreSession::ImportDomain(const std::filesystem::path& path)
{
    return RunDomainEdit(L"Core domain cannot be imported before Core opens.",
                         [&](WorkspaceSession& workspace) { return workspace.ImportDomain(path); });
}

// The inner block limits the lock to building the package. After it, package is a local snapshot,
// so the save no longer touches the workspace session.
CoreResult CoreSession::ExportCollectionPackage(const std::wstring& collectionId, const std::filesystem::path& path)
{
    DomainSnapshot package;
    {
        std::lock_guard lock(sessionMutex_);
        if (!IsOpen())
        {
            return Localization::Failure(CoreErrorCode::NotOpen, L"native.b24f8e0b9c5e23ec");
        }
        if (CoreResult built = workspace_.BuildCollectionPackageSnapshot(collectionId, package); built.Failed())
        {
            return built;
        }
    }
    return DomainArchive::SaveCollectionPackage(package, path);
}

CoreResult CoreSession::ExportLayoutPackage(const std::wstring& layoutId, const std::filesystem::path& path)
{
    DomainSnapshot package;
    {
        std::lock_guard lock(sessionMutex_);
        if (!IsOpen())
        {
            return Localization::Failure(CoreErrorCode::NotOpen, L"native.CoreSession.33874a72a14e");
        }
        if (CoreResult built = workspace_.BuildLayoutPackageSnapshot(layoutId, package); built.Failed())
        {
            return built;
        }
    }
    return DomainArchive::SaveLayoutPackage(package, path);
}

CoreResult CoreSession::ImportCollectionPackage(const std::filesystem::path& path, CollectionRecord& imported)
{
    // Cleared first, so a file that fails to load leaves an empty record and not the caller's old
    // one.
    imported = CollectionRecord{};
    DomainSnapshot package;
    if (CoreResult loaded = DomainArchive::LoadCollectionPackage(path, package); loaded.Failed())
    {
        return loaded;
    }
    CoreResult result = RunDomainEdit(L"Core collection packages cannot be imported before Core opens.",
                                      [&](WorkspaceSession& workspace)
                                      { return workspace.ImportCollectionPackageSnapshot(package, imported); });
    if (result.Failed())
    {
        // A refused commit put the model back: nothing was imported.
        imported = CollectionRecord{};
    }
    return result;
}

// Loads the package before the edit starts, so an unreadable file never reaches the model.
CoreResult CoreSession::ImportLayoutPackage(const std::wstring& collectionId, const std::filesystem::path& path,
                                            LayoutRecord& imported)
{
    imported = LayoutRecord{};
    DomainSnapshot package;
    if (CoreResult loaded = DomainArchive::LoadLayoutPackage(path, package); loaded.Failed())
    {
        return loaded;
    }
    CoreResult result =
        RunDomainEdit(L"Core layouts cannot be imported before Core opens.",
                      [&](WorkspaceSession& workspace) -> CoreResult
                      {
                          // The workspace session reads an empty id as "into a new collection"; here the
                          // layout always joins an existing collection and changes no active state.
                          if (collectionId.empty())
                          {
                              return Localization::Failure(CoreErrorCode::NotFound, L"native.24cbc77f333a8d65");
                          }
                          return workspace.ImportLayoutPackageSnapshot(collectionId, package, imported);
                      });
    // The workspace call may have filled imported before the commit was refused, so it is cleared
    // again.
    if (result.Failed())
    {
        imported = LayoutRecord{};
    }
    return result;
}

// The lock is held across both the reference check and the action; otherwise an edit between them
// could start using the template. The action must therefore not wait for another thread that needs
// this lock.
CoreResult CoreSession::MutateUnreferencedMotionTemplate(const std::wstring& templateId,
                                                         const std::filesystem::path& packagePath,
                                                         const std::function<CoreResult()>& action)
{
    std::lock_guard lock(sessionMutex_);
    // An empty function is refused here, as calling it would throw.
    if (!IsOpen() || !action)
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Template library is unavailable.");
    }
    if (IsMotionTemplateReferenced(workspace_.Snapshot(), templateId, packagePath))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"motion.library.templateInUse");
    }
    // The action's result is returned as it is. No snapshot is kept and nothing is committed here,
    // so the action has to clean up after its own failure.
    return action();
}

} // namespace Orvex::Native::Core
