// The family control rows the host shows: the output sessions with their bindings,
// the destinations of the open layouts and each family's control record, read at one
// moment of the steady clock.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"

#include <array>
#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

bool IsLive(Output::OutputSessionState state) noexcept
{
    using State = Output::OutputSessionState;
    return state == State::Starting || state == State::Running || state == State::Reconnecting ||
           state == State::Paused;
}

std::set<OutputDestination> ShownDestinations(const Core::DomainSnapshot& model,
                                              const std::vector<std::wstring>& openLayoutIds)
{
    std::set<OutputDestination> shown;
    for (const std::wstring& layoutId : openLayoutIds)
    {
        for (const Core::LayoutRecord& layout : model.layouts)
        {
            if (layout.id == layoutId)
            {
                for (const std::wstring& profileId : layout.destination_profile_ids)
                {
                    shown.emplace(layoutId, profileId);
                }
                break;
            }
        }
    }
    return shown;
}

} // namespace

std::vector<OutputFamilyControlSnapshot> ApplicationSession::OutputFamilyControlSnapshots()
{
    std::scoped_lock lock(outputMutex);
    const std::vector<Output::OutputSessionSnapshot> sessions = OutputSessionSnapshots();
    const OutputControlClock::time_point now = OutputControlNow();

    std::vector<ControlledOutput> outputs;
    outputs.reserve(sessions.size());
    std::array<bool, 4> live{};
    for (const Output::OutputSessionSnapshot& session : sessions)
    {
        const auto binding = outputProfileBindings.find(session.sessionId);
        if (binding == outputProfileBindings.end())
        {
            continue;
        }
        const std::int32_t kind = binding->second.profile.kind;
        outputs.push_back({&session, kind, {binding->second.layoutId, binding->second.profile.id}});
        for (std::uint32_t family = 1; family <= 3; ++family)
        {
            live[family] = live[family] || (IsLive(session.state) && OutputProfileKindBelongsToFamily(kind, family));
        }
    }

    const Core::DomainSnapshot model = coreSession ? coreSession->DomainState() : Core::DomainSnapshot{};
    std::vector<std::wstring> openLayoutIds;
    // Without an active collection or layout nothing is shown; the rows still come.
    (void)ResolveOpenLayoutOutputIds(model, openLayoutIds);
    const std::set<OutputDestination> shown = ShownDestinations(model, openLayoutIds);

    std::vector<OutputFamilyControlSnapshot> rows;
    std::scoped_lock controls(outputControlMutex);
    // Started outputs confirmed live since the last look leave the starting ones first.
    SynchronizeOutputFamilyReadinessLocked(sessions, now);
    for (std::uint32_t family = 1; family <= 3; ++family)
    {
        OutputFamilyControlContext context;
        context.shown = &shown;
        context.live = live[family];
        // A broadcast family stays stopping while its events wait to be ended.
        context.completionsPending = family == 1 && !pendingBroadcastCompletions.empty();
        context.now = now;
        rows.push_back(BuildOutputFamilyControlSnapshot(family, outputFamilyControls[family], outputs, context));
    }
    return rows;
}

} // namespace Orvex::Native::Runtime
