#pragma once

// The platform chat view the chat snapshot export and the workspace job hand out: an
// owner holding a copy of the session's chat snapshot and every array and text the
// record's views point into.

#include "orvex/runtime/platform_chat.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/integrations/chat/PlatformChatSnapshot.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

struct OwnedPlatformChatSnapshot
{
    RuntimeAbiTextOwner texts;
    Integrations::PlatformChatSnapshot snapshot;
    std::vector<OrvexRuntimePlatformChatLayoutView> layouts;
    std::vector<OrvexRuntimePlatformChatMessageView> messages[3];
    // Per message; a deque never moves what it holds.
    std::deque<std::vector<OrvexRuntimePlatformChatMessagePartView>> parts;
    std::deque<std::vector<OrvexRuntimeTextView>> layoutIds;
    std::vector<OrvexRuntimePlatformChatBroadcastTargetView> targets;
    std::vector<OrvexRuntimeTextView> filterChoices;
    std::vector<OrvexRuntimeTextView> onAirIds;
    std::vector<OrvexRuntimeTextView> platformFilters;
};

// Fills the record (everything but `owner`) from the owner's snapshot: message kinds
// outside 1 to 5 read 0, a part's image is its cached picture when there is one, keys
// are shown as their text in the interface language, and the status detail is each
// chat source's status once, joined by two spaces.
void PopulatePlatformChatSnapshot(OwnedPlatformChatSnapshot& owner, OrvexRuntimePlatformChatSnapshot& record);

// The session's chat snapshot as a view. A failed copy leaves the record untouched; a
// failure while filling leaves it zeroed with its size and no owner.
RuntimeResult PreparePlatformChatView(ApplicationSession& session, OrvexRuntimePlatformChatSnapshot& record,
                                      std::uint64_t sinceRevision, std::wstring_view chatFilter);

} // namespace Orvex::Native::Runtime
