// The shared guest info graphic: the snapshot every guest source of the active
// collection draws, built from the collection's "guest.infoTemplate." settings, and the
// preview that shows unsaved values of those settings until it is ended.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingValidation.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderGuestInfoTemplateSettings.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <set>

namespace Orvex::Native::Runtime
{
namespace
{

using Providers::SourceProviderGuestInfoTemplateSettingsSnapshot;

// Stored settings, with optional overrides laid on top, are built into a snapshot that is either
// the saved graphic or a preview. Two pointers carry the state: savedGuestInfoGraphic holds the
// last saved build and sharedGuestInfoGraphic the one on show; they differ only while a preview id
// is set. Both change under sharedGuestInfoGraphicMutex. Saving takes two calls, a build that can
// fail and then a commit, so that a bad template is found before anything is replaced.
constexpr std::wstring_view kStoredPrefix = L"guest.infoTemplate.";
// "guest." is dropped, leaving the "infoTemplate." keys a source's settings carry.
constexpr std::size_t kGuestWordLength = 6;
// Limits on what a preview caller may send; 64 characters and 15 settings are still accepted.
constexpr std::size_t kMaximumPreviewIdLength = 64;
constexpr std::size_t kMaximumPreviewSettings = 15;

// The stored "guest.infoTemplate." settings, each with the value of the first override
// of the same key, as a source's settings; then checked and, when asked, the template
// looked up in the motion library.
Providers::SourceProviderResult BuildSharedGuestInfoGraphic(Core::CoreSession& core,
                                                            const Motion::MotionSession& motion,
                                                            std::span<const Core::SettingSnapshot> overrides,
                                                            SourceProviderGuestInfoTemplateSettingsSnapshot& snapshot,
                                                            bool requireTemplate)
{
    // The loop runs over the stored settings, not the overrides, so an override whose key is not
    // in the stored list has no effect. Without a stored list the graphic is prepared from no
    // settings at all.
    const std::shared_ptr<const Core::SettingSnapshotList> stored = core.AcquireSettingsState();
    std::vector<Core::SourceSettingRecord> records;
    if (stored)
    {
        for (const Core::SettingSnapshot& setting : *stored)
        {
            if (!setting.key.starts_with(kStoredPrefix))
            {
                continue;
            }
            const auto overridden = std::find_if(overrides.begin(), overrides.end(),
                                                 [&setting](const Core::SettingSnapshot& candidate)
                                                 { return candidate.key == setting.key; });
            // The first six characters go, so a stored key "guest.infoTemplate.x" becomes
            // "infoTemplate.x". The prefix test above guarantees that the key is long enough for
            // the cut.
            records.push_back({setting.key.substr(kGuestWordLength),
                               overridden != overrides.end() ? overridden->value : setting.value});
        }
    }
    return Motion::Sources::PrepareSharedGuestInfoGraphic(motion, Providers::ToProviderSettings(records), snapshot,
                                                          requireTemplate);
}

RuntimeResult InvalidPreview(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

} // namespace

// Starts over from the stored settings: a running preview is dropped, and the saved graphic and
// the one on show become the same pointer. The template is not required here, so stored settings
// that name a missing one are not refused for that reason by this call.
void ApplicationSession::RefreshSharedGuestInfoGraphic()
{
    std::lock_guard lock(sharedGuestInfoGraphicMutex);
    savedGuestInfoGraphic.reset();
    guestInfoGraphicPreviewId.clear();
    guestInfoGraphicCollectionId.clear();
    if (coreSession && motionSession)
    {
        // The collection is noted before the build, so a failed build is not tried again by each
        // later call for the same collection; it takes a direct refresh or a change of collection.
        ReadActiveWorkspaceIds(guestInfoGraphicCollectionId, nullptr);
        try
        {
            auto snapshot = std::make_shared<SourceProviderGuestInfoTemplateSettingsSnapshot>();
            if (BuildSharedGuestInfoGraphic(*coreSession, *motionSession, {}, *snapshot, false).Succeeded())
            {
                savedGuestInfoGraphic = std::move(snapshot);
            }
        }
        catch (const std::exception&)
        {
            // A failed build leaves no shared guest info graphic.
        }
    }
    // Reached on failure and with missing sessions too, where it stores null and so takes the old
    // graphic off show.
    sharedGuestInfoGraphic.store(savedGuestInfoGraphic);
}

// Rebuilds only when the active collection differs from the one last built for. An unchanged
// collection therefore keeps its running preview, which a full refresh would end.
void ApplicationSession::RefreshSharedGuestInfoGraphicForActiveCollection()
{
    if (!coreSession || !motionSession)
    {
        return;
    }
    std::wstring active;
    ReadActiveWorkspaceIds(active, nullptr);
    {
        // The lock is held for the comparison alone, since the refresh below takes the same mutex
        // itself.
        std::lock_guard lock(sharedGuestInfoGraphicMutex);
        if (active == guestInfoGraphicCollectionId)
        {
            return;
        }
    }
    RefreshSharedGuestInfoGraphic();
}

// Builds the graphic that the stored settings would give with the passed values laid over them,
// and changes no session state. On failure the output pointer is left as it was; on success the
// caller passes it to CommitGuestInfoGraphic to make it the saved one.
RuntimeResult ApplicationSession::BuildGuestInfoGraphicForSettings(
    std::span<const Core::SettingSnapshot> settings,
    std::shared_ptr<const SourceProviderGuestInfoTemplateSettingsSnapshot>& graphic)
{
    if (!coreSession || !motionSession)
    {
        return MakeResult(RuntimeCode::Failed,
                          UiMessage(L"native.7ca13e79aea424d0.ApplicationSession.SetCoreSettings"));
    }
    auto snapshot = std::make_shared<SourceProviderGuestInfoTemplateSettingsSnapshot>();
    const Providers::SourceProviderResult built =
        BuildSharedGuestInfoGraphic(*coreSession, *motionSession, settings, *snapshot, true);
    if (built.Failed())
    {
        return SourceProviderResultToRuntime(built);
    }
    graphic = std::move(snapshot);
    return RuntimeOk();
}

void ApplicationSession::CommitGuestInfoGraphic(
    std::shared_ptr<const SourceProviderGuestInfoTemplateSettingsSnapshot> graphic)
{
    std::lock_guard lock(sharedGuestInfoGraphicMutex);
    savedGuestInfoGraphic = std::move(graphic);
    // A running preview stays on show. The newly saved graphic is stored all the same and appears
    // when that preview ends.
    if (guestInfoGraphicPreviewId.empty())
    {
        sharedGuestInfoGraphic.store(savedGuestInfoGraphic);
    }
}

// Shows unsaved values, or ends the preview when the settings are empty. The transition lock is
// held from start to end, so code that takes it to switch collections cannot do so between the
// check of the active collection and the publishing.
RuntimeResult ApplicationSession::PreviewSharedGuestInfoGraphic(const std::wstring& previewId,
                                                                const std::wstring& collectionId,
                                                                std::span<const Core::SettingSnapshot> settings)
{
    std::lock_guard transitionLock(collectionTransitionMutex);
    if (previewId.empty() || previewId.size() > kMaximumPreviewIdLength || collectionId.empty() ||
        settings.size() > kMaximumPreviewSettings)
    {
        return InvalidPreview(L"automation.workspace.job.invalid.ApplicationSession.PreviewSharedGuestInfoGraphic");
    }

    // Ending comes before the session and collection checks, so it works after the collection has
    // changed too. Only the preview that is showing can be ended: if "a" was replaced by "b", a
    // late end for "a" succeeds and leaves "b" on show.
    if (settings.empty())
    {
        std::lock_guard lock(sharedGuestInfoGraphicMutex);
        if (guestInfoGraphicPreviewId == previewId)
        {
            guestInfoGraphicPreviewId.clear();
            sharedGuestInfoGraphic.store(savedGuestInfoGraphic);
        }
        return RuntimeOk();
    }

    if (!coreSession || !motionSession)
    {
        return MakeResult(RuntimeCode::Failed,
                          UiMessage(L"native.7ca13e79aea424d0.ApplicationSession.PreviewSharedGuestInfoGraphic"));
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    // The collection named by the caller must still be the active one, because the build reads the
    // active settings; values meant for another collection would otherwise be mixed with them.
    if (!domain || std::none_of(domain->collections.begin(), domain->collections.end(),
                                [&collectionId](const Core::CollectionRecord& collection)
                                { return collection.is_active && collection.id == collectionId; }))
    {
        return MakeResult(
            RuntimeCode::NotFound,
            UiMessage(L"automation.guest.contextChanged.ApplicationSession.PreviewSharedGuestInfoGraphic"));
    }

    // The views point into the caller's setting keys, which outlive this loop.
    std::set<std::wstring_view> seen;
    for (const Core::SettingSnapshot& setting : settings)
    {
        const Core::SettingDescriptor* descriptor =
            setting.key.starts_with(kStoredPrefix) ? Core::FindCoreSettingDescriptor(setting.key) : nullptr;
        // A key must have the prefix, be known to the catalog and occur once. Duplicates are
        // refused because the build takes the first match and would silently ignore the second.
        if (descriptor == nullptr || !seen.insert(setting.key).second)
        {
            return InvalidPreview(
                L"automation.workspace.job.invalid.ApplicationSession.PreviewSharedGuestInfoGraphic2");
        }
        if (Core::CoreResult valid = Core::ValidateSettingValue(*descriptor, setting.value); valid.Failed())
        {
            return CoreResultToRuntimeStatus(valid);
        }
    }

    // Built without sharedGuestInfoGraphicMutex, which is taken only for the final swap. A failed
    // build returns first and leaves the current graphic or preview untouched.
    auto snapshot = std::make_shared<SourceProviderGuestInfoTemplateSettingsSnapshot>();
    if (Providers::SourceProviderResult built =
            BuildSharedGuestInfoGraphic(*coreSession, *motionSession, settings, *snapshot, true);
        built.Failed())
    {
        return SourceProviderResultToRuntime(built);
    }
    // Marked before it is published, while this method is still its only holder.
    snapshot->Preview = true;

    std::lock_guard lock(sharedGuestInfoGraphicMutex);
    // Replaces a preview with another id without asking; savedGuestInfoGraphic is not touched, so
    // ending the preview can bring it back.
    guestInfoGraphicPreviewId = previewId;
    sharedGuestInfoGraphic.store(std::move(snapshot));
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
