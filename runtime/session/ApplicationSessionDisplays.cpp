// The host's surfaces lent to the graphics session: one registration per surface id,
// arbitrated by the host's generation. The registration mutex is never held while the
// graphics session or the feed validators run, so every step after a graphics call
// looks the surface up again before it changes anything.

#include "runtime/session/ApplicationSessionDisplays.h"

#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysState.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/triggers/TriggerContext.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

// Every refusal in this file goes through here. Messages arrive as finished text, so a caller
// either passes a literal or looks up its UiMessage first.
RuntimeResult Refuse(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message));
}

// What the source demand reads of a display: a visible one demands the sources of its
// feed (a thumbnail counts while hidden too, which the demand decides by its kind).
SourceDemandDisplayEntry DemandEntryOf(const GraphicsDisplayRegistration& registration)
{
    // Reads only the kind, visibility and feed. A registration change that touches none of these
    // three, such as a new pixel size, leaves the entry as it was.
    SourceDemandDisplayEntry entry;
    entry.displayKind = registration.displayKind;
    entry.demandsSources = registration.visible;
    entry.feed = registration.feed;
    return entry;
}

} // namespace

// The trigger chain belongs to the calling thread, so it is captured here, before the mutex is
// taken, and handed to the overload that does the recording.
void SourceDemandRefresh::Request()
{
    Request(Triggers::CaptureTriggerChain());
}

// Repeated requests merge into one flag, while the rule ids of all of them pile up until Take. A
// chain may be empty; the refresh is then requested without naming a rule.
void SourceDemandRefresh::Request(const std::vector<std::wstring>& ruleIds)
{
    {
        std::lock_guard lock(mutex);
        requested = true;
        // A running total that Take does not reset, so two readings of RequestCount tell whether a
        // request was made in between.
        ++requests;
        for (const std::wstring& id : ruleIds)
        {
            // A full list drops the remaining ids but not the request: with 63 ids stored, a chain
            // of three new ones adds its first and leaves out the other two, and `requested` stays
            // set.
            if (rules.size() >= kMaxRuleIds)
            {
                break;
            }
            if (std::find(rules.begin(), rules.end(), id) == rules.end())
            {
                rules.push_back(id);
            }
        }
    }
    // Notified after the mutex is released, so a woken waiter does not block on it at once.
    changed.notify_all();
}

// The flag and the ids are taken under one lock, so a request made meanwhile belongs wholly to
// this take or wholly to the next. The total count is left alone.
bool SourceDemandRefresh::Take(std::vector<std::wstring>* ruleIds)
{
    std::lock_guard lock(mutex);
    const bool was = requested;
    requested = false;
    if (ruleIds != nullptr)
    {
        *ruleIds = std::move(rules);
    }
    // Needed in both cases: a moved-from vector has no guaranteed content, and a caller that
    // passed null discards the ids.
    rules.clear();
    return was;
}

std::uint64_t SourceDemandRefresh::RequestCount() const
{
    std::lock_guard lock(mutex);
    return requests;
}

// Does not clear the request; the caller has to follow with Take, or the next call finds the flag
// still set and returns after the settle time alone.
bool SourceDemandRefresh::WaitForRequest(std::chrono::milliseconds settle)
{
    std::unique_lock lock(mutex);
    // The predicate covers a request made before the wait began, which would otherwise be a missed
    // notification.
    changed.wait(lock, [this] { return requested || closed; });
    if (!closed && settle.count() > 0)
    {
        // Only Close ends this wait early. Further requests wake it, but the predicate sends it
        // back to sleep without moving the deadline: with a settle of 50 ms and requests at 0, 10
        // and 40 ms, it returns at about 50 ms and one Take covers all three.
        changed.wait_for(lock, settle, [this] { return closed; });
    }
    return !closed;
}

// `closed` is never set back to false, so a wait begun after this returns false immediately, even
// with a request pending.
void SourceDemandRefresh::Close()
{
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    changed.notify_all();
}

// Creates the shared display state on first use, from whichever thread comes first; call_once
// makes concurrent first callers wait for the same object. The reference stays usable as long as
// the session holds it.
ApplicationSession::DisplayRegistrations& ApplicationSession::Displays() const
{
    std::call_once(displayRegistrationsOnce,
                   [this] { displayRegistrations = std::make_shared<DisplayRegistrations>(); });
    return *displayRegistrations;
}

// Hands out shared ownership, so a holder such as a worker thread can keep waiting on the object
// independently of the registrations.
std::shared_ptr<SourceDemandRefresh> ApplicationSession::SourceDemand() const
{
    return Displays().demand;
}

// Copies the whole map under the lock. The result is a snapshot: a display id in it may already be
// detached when the caller uses it.
std::vector<std::pair<std::wstring, GraphicsDisplayRegistration>>
ApplicationSession::CopyGraphicsDisplayRegistrations() const
{
    DisplayRegistrations& displays = Displays();
    std::lock_guard lock(displays.mutex);
    return {displays.bySurface.begin(), displays.bySurface.end()};
}

// Both numbers are read under one lock, so they come from the same update. They go back to zero
// when a display showing the default designer document is detached.
std::pair<std::uint32_t, std::uint32_t> ApplicationSession::DesignerDocumentDisplaySize() const
{
    DisplayRegistrations& displays = Displays();
    std::lock_guard lock(displays.mutex);
    return {displays.designerWidth, displays.designerHeight};
}

// For cleanup after the outcome is already decided: being noexcept, it must swallow whatever the
// graphics session throws. An id of 0 stands for no display and is ignored.
void ApplicationSession::BestEffortDetachGraphicsDisplay(std::uint64_t displayId) noexcept
{
    if (displayId == 0 || graphicsSession == nullptr)
    {
        return;
    }
    try
    {
        graphicsSession->DetachDisplay(displayId);
    }
    catch (...)
    {
        // A display that cannot be retired is the graphics session's to clean up at stop.
    }
}

// Merges the ids of both preview maps into a copy, so validation can run after bindingsMutex has
// been released.
std::set<std::wstring> ApplicationSession::OpenPreviewSourceIds() const
{
    std::set<std::wstring> ids;
    std::lock_guard lock(bindingsMutex);
    for (const auto& [id, binding] : mediaPreviewBindings)
    {
        ids.insert(id);
    }
    for (const auto& [id, binding] : sourceProviderPreviewBindings)
    {
        ids.insert(id);
    }
    return ids;
}

RuntimeResult ApplicationSession::ValidateLiveDisplayFeedDomain(const Core::DomainSnapshot& snapshot,
                                                                const Graphics::DisplayFeedDescriptor& feed,
                                                                const std::set<std::wstring>& allowedIds) const
{
    // The virtual set preview layouts join with the virtual set previews; until then
    // the map is empty, which still counts as a given map.
    const std::map<std::wstring, std::wstring> overrides;
    // An empty id set is passed as null, meaning no live previews were given, whereas the
    // overrides are passed as an existing but empty map.
    return ValidateDisplayFeedDomain(snapshot, feed, allowedIds.empty() ? nullptr : &allowedIds, &overrides);
}

// Registers a surface or updates the one already known under its id. Arguments, feed and workspace
// are checked first, so a refused request changes nothing. A different native surface gets a new
// display that replaces the old one; the same surface keeps its display and is updated in place.
RuntimeResult ApplicationSession::AttachGraphicsDisplay(const GraphicsDisplayAttachRequest& request)
{
    if (graphicsSession == nullptr)
    {
        return Refuse(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.3f36fefec8ce"));
    }
    // Coverage must lie above 0 and at most at 1: 1.0 passes, while 0.0, 1.01 and NaN are refused.
    // Generation 0 is refused as well, so the lowest usable generation is 1.
    const double coverage = request.canvasCoverage;
    if (request.surfaceId.empty() || request.nativeSurfaceSize != 32 || request.surfaceKind == 0 ||
        request.surfaceHandle == 0 || request.surfaceReserved != 0 || request.width == 0 || request.height == 0 ||
        !std::isfinite(coverage) || !(coverage > 0.0) || coverage > 1.0 || request.generation == 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"Graphics display attach requires a supported native surface, "
                                                    L"generation, canvas coverage and non-zero pixel size.");
    }
    if (request.flags != 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, UiMessage(L"native.f86f7a9ffeb4cea2"));
    }
    if (request.feedRecordSize != 0 && request.feedRecordSize != 136)
    {
        return Refuse(RuntimeCode::InvalidArgument,
                      L"Graphics display feed descriptor did not match the X0 ABI contract.");
    }
    const Graphics::DisplayFeedDescriptor& feed = request.feed;
    const bool designerDocument = IsDefaultDesignerDocumentFeed(feed);
    // The cheap check of display kind against feed kind comes before the one that needs the
    // workspace.
    if (RuntimeResult valid = ValidateDisplayFeed(request.displayKind, feed); valid.Failed())
    {
        return valid;
    }
    if (coreSession == nullptr)
    {
        return Refuse(RuntimeCode::Failed, L"Native Core is unavailable for Graphics display feed validation.");
    }
    const std::set<std::wstring> livePreviews = OpenPreviewSourceIds();
    // The shared pointer keeps this snapshot alive and unchanged through the validation, even if
    // the workspace moves on meanwhile.
    const std::shared_ptr<const Core::DomainSnapshot> snapshot = coreSession->AcquireDomainState();
    if (snapshot == nullptr)
    {
        return Refuse(RuntimeCode::Failed, UiMessage(L"native.display.workspaceNotReady"));
    }
    if (RuntimeResult valid = ValidateLiveDisplayFeedDomain(*snapshot, feed, livePreviews); valid.Failed())
    {
        return valid;
    }

    Graphics::DisplayAttachDescriptor descriptor;
    descriptor.surfaceKind = request.surfaceKind;
    descriptor.nativeSurface = reinterpret_cast<void*>(static_cast<std::uintptr_t>(request.surfaceHandle));
    descriptor.surfaceDetail = request.surfaceExtra;
    descriptor.displayKind = request.displayKind;
    descriptor.feed = feed;
    descriptor.width = request.width;
    descriptor.height = request.height;
    descriptor.contentsScale = request.contentsScale;
    descriptor.secondScale = request.secondScale;
    descriptor.canvasCoverage = coverage;
    descriptor.visible = request.visible;
    descriptor.displayKey = request.surfaceId;

    DisplayRegistrations& displays = Displays();
    // A copy, not a pointer into the map, because the entry may be replaced or erased once the
    // lock is released.
    std::optional<GraphicsDisplayRegistration> existing;
    {
        std::lock_guard lock(displays.mutex);
        if (const auto found = displays.bySurface.find(request.surfaceId); found != displays.bySurface.end())
        {
            existing = found->second;
        }
    }
    const bool sameSurface =
        existing.has_value() && existing->SameSurface(request.surfaceKind, request.surfaceHandle, request.surfaceExtra);
    // A late request for the same surface is dropped but reported as success: with generation 7
    // registered, 6 is ignored, while 7 and 8 go on. For a different surface the generations are
    // compared only after the new display exists.
    if (sameSurface && existing->generation > request.generation)
    {
        return RuntimeOk();
    }

    GraphicsDisplayRegistration registration;
    registration.surfaceKind = request.surfaceKind;
    registration.surfaceHandle = request.surfaceHandle;
    registration.surfaceExtra = request.surfaceExtra;
    registration.generation = request.generation;
    registration.displayKind = request.displayKind;
    registration.feedKind = feed.kind;
    registration.feed = feed;
    registration.width = request.width;
    registration.height = request.height;
    registration.canvasCoverage = coverage;
    registration.visible = request.visible;

    if (!sameSurface)
    {
        // Runs without the registration mutex. If it throws, nothing has been registered yet and
        // the previous display stays in place.
        const std::uint64_t displayId = graphicsSession->AttachDisplay(descriptor);
        std::uint64_t superseded = 0;
        {
            // A unique_lock, so that the branch below can release it before calling the graphics
            // session.
            std::unique_lock lock(displays.mutex);
            const auto found = displays.bySurface.find(request.surfaceId);
            // Another attach may have won in the meantime. If generation 5 is registered by now
            // and this request carries 4, the display just created is retired and the newer
            // registration stays.
            if (found != displays.bySurface.end() && found->second.generation > request.generation)
            {
                lock.unlock();
                BestEffortDetachGraphicsDisplay(displayId);
                return RuntimeOk();
            }
            // Read from the map again instead of from `existing`, since a concurrent attach may
            // have put a different display there that now has to be retired.
            if (found != displays.bySurface.end())
            {
                superseded = found->second.displayId;
            }
            registration.displayId = displayId;
            displays.bySurface.insert_or_assign(request.surfaceId, registration);
            // The display enters the demand under the same lock as its registration,
            // so that a concurrent detach cannot leave an entry behind.
            if (superseded != 0 && superseded != displayId)
            {
                RemoveSourceDemandDisplay(superseded);
            }
            SetSourceDemandDisplay(displayId, DemandEntryOf(registration));
            if (designerDocument)
            {
                displays.designerWidth = request.width;
                displays.designerHeight = request.height;
            }
        }
        // The old display is retired only after its successor is registered, and best effort, so a
        // failure here does not turn a completed attach into an error.
        if (superseded != 0 && superseded != displayId)
        {
            BestEffortDetachGraphicsDisplay(superseded);
        }
        displays.demand->Request();
        return RuntimeOk();
    }

    // Only changes that can alter which sources must run ask for a refresh. Going from 1280 to
    // 1920 pixels wide with the same visibility, kind and feed does not.
    const bool refresh = existing->visible != request.visible || existing->displayKind != request.displayKind ||
                         !DisplayFeedDescriptorsEqual(existing->feed, feed);
    graphicsSession->UpdateDisplayContract(existing->displayId, request.displayKind, feed, coverage);
    graphicsSession->ResizeDisplay(existing->displayId, request.width, request.height, request.contentsScale,
                                   request.secondScale, request.visible);
    {
        std::lock_guard lock(displays.mutex);
        const auto found = displays.bySurface.find(request.surfaceId);
        // The entry is overwritten only if it still describes this display and surface and has not
        // moved to a newer generation; if generation 9 arrived while this call was working with 8,
        // the newer registration is kept.
        if (found != displays.bySurface.end() && found->second.displayId == existing->displayId &&
            found->second.SameSurface(request.surfaceKind, request.surfaceHandle, request.surfaceExtra) &&
            request.generation >= found->second.generation)
        {
            registration.displayId = existing->displayId;
            found->second = registration;
            SetSourceDemandDisplay(registration.displayId, DemandEntryOf(registration));
        }
        if (designerDocument)
        {
            displays.designerWidth = request.width;
            displays.designerHeight = request.height;
        }
    }
    if (refresh)
    {
        displays.demand->Request();
    }
    return RuntimeOk();
}

// Changes size, scale and visibility of a registered surface. The registration is updated before
// the graphics call, the reverse of the attach order, and an unknown surface is an error here.
RuntimeResult ApplicationSession::ResizeGraphicsDisplay(const GraphicsDisplayResizeRequest& request)
{
    if (graphicsSession == nullptr)
    {
        return Refuse(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.f0e5868d349c"));
    }
    if (request.surfaceId.empty() || request.width == 0 || request.height == 0 || request.generation == 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, UiMessage(L"native.d2af3f3a79d9c616"));
    }
    if (request.flags != 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, UiMessage(L"native.ebcfeb41f376a33c"));
    }
    DisplayRegistrations& displays = Displays();
    std::uint64_t displayId = 0;
    bool visibilityChanged = false;
    bool designerDocument = false;
    {
        std::lock_guard lock(displays.mutex);
        const auto found = displays.bySurface.find(request.surfaceId);
        if (found == displays.bySurface.end())
        {
            return Refuse(RuntimeCode::NotFound, UiMessage(L"native.765338c92a4a76ab"));
        }
        GraphicsDisplayRegistration& registration = found->second;
        // Needs an exact match, unlike attach, which also accepts a newer generation: with 5
        // registered, both 4 and 6 succeed without any effect.
        if (registration.generation != request.generation)
        {
            return RuntimeOk();
        }
        visibilityChanged = registration.visible != request.visible;
        registration.width = request.width;
        registration.height = request.height;
        registration.visible = request.visible;
        // Copied into locals along with the id, because the reference into the map must not be
        // used once the lock is gone.
        designerDocument = IsDefaultDesignerDocumentFeed(registration.feed);
        displayId = registration.displayId;
        // Visibility is the only field changed here that the demand entry reads.
        if (visibilityChanged)
        {
            SetSourceDemandDisplay(displayId, DemandEntryOf(registration));
        }
    }
    graphicsSession->ResizeDisplay(displayId, request.width, request.height, request.contentsScale, request.secondScale,
                                   request.visible);
    // The lock is taken a second time because it had to be released for the graphics call.
    if (designerDocument)
    {
        std::lock_guard lock(displays.mutex);
        displays.designerWidth = request.width;
        displays.designerHeight = request.height;
    }
    if (visibilityChanged)
    {
        displays.demand->Request();
    }
    return RuntimeOk();
}

// Can be repeated: an unknown surface or another generation returns success without touching
// anything, so a late detach for generation 3 cannot remove a surface attached again as 4.
RuntimeResult ApplicationSession::DetachGraphicsDisplay(const GraphicsDisplayDetachRequest& request)
{
    if (request.surfaceId.empty() || request.generation == 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, UiMessage(L"native.8c882b12f619ba83"));
    }
    if (request.flags != 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, UiMessage(L"native.8570102e38d4bb7c"));
    }
    // Without a graphics session there is no display to retire, so this counts as done, while
    // attach and resize fail in the same situation.
    if (graphicsSession == nullptr)
    {
        return RuntimeOk();
    }
    DisplayRegistrations& displays = Displays();
    std::uint64_t displayId = 0;
    bool refresh = false;
    {
        std::lock_guard lock(displays.mutex);
        const auto found = displays.bySurface.find(request.surfaceId);
        if (found == displays.bySurface.end() || found->second.generation != request.generation)
        {
            return RuntimeOk();
        }
        const GraphicsDisplayRegistration& registration = found->second;
        // Asks whether this display was demanding sources at all. A hidden thumbnail was, a hidden
        // preview was not, and a display with no feed never is.
        refresh = (registration.visible || registration.displayKind == kDisplayKindThumbnail) &&
                  registration.feedKind != kFeedKindNone;
        const bool designerDocument = IsDefaultDesignerDocumentFeed(registration.feed);
        displayId = registration.displayId;
        // Everything needed from the registration has been read by now, since erasing ends the
        // life of the reference. The demand entry goes under the same lock, matching attach.
        displays.bySurface.erase(found);
        RemoveSourceDemandDisplay(displayId);
        if (designerDocument)
        {
            displays.designerWidth = 0;
            displays.designerHeight = 0;
        }
    }
    if (displayId != 0)
    {
        // Called directly, not best effort, so an exception reaches the caller; the registration
        // is already gone by then.
        graphicsSession->DetachDisplay(displayId);
    }
    if (refresh)
    {
        displays.demand->Request();
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
