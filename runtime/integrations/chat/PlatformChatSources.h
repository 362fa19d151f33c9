#pragma once

#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which platform chats are read: the reconciliation of the configured chat sources with
// the runtimes the session already has, the choice of the sources due for a refresh,
// the publication of paced messages and the chat broadcast session that brackets the
// reading. Every function here whose name ends in Locked runs under the session mutex.
namespace Orvex::Native::Integrations
{

inline constexpr std::wstring_view kChatConnectionStartingText = L"Chat connection is starting.";
inline constexpr std::wstring_view kChatConnectionInterruptedText = L"This chat connection was interrupted. Retrying.";

// Trims every text member, fills an empty source id from the layout and output profile
// ids and an empty platform name from the kind, then sorts by layout name, source name
// and source id, keeping the first of equal ids. Needs no lock.
void NormalizePlatformChatSourceConfigs(std::vector<PlatformChatSourceConfig>& sources);

// Reconciles normalized, sorted `sources` with the runtimes: a source keeps its
// connection unless its connection identity changed; unlisted sources are dropped, their
// tokens wiped. Reconfigures the automatic queue against the new sources. Answers
// whether the set of sources changed (both revisions then advanced).
bool ConfigurePlatformChatSourcesLocked(PlatformChatState& state, std::vector<PlatformChatSourceConfig> sources,
                                        std::uint64_t now);

// The sources of `kind` (any when empty) due at `now`, one per account and broadcast;
// none while no chat broadcast is active. Each item carries the source's access token.
std::vector<PlatformChatRefreshWorkItem> DuePlatformChatSourcesLocked(const PlatformChatState& state, std::uint64_t now,
                                                                      std::optional<PlatformChatProviderKind> kind);

// True while a chat broadcast is active and the source still has this generation.
bool PlatformChatWorkIsCurrentLocked(const PlatformChatState& state, const std::wstring& sourceId,
                                     std::uint64_t generation);

// Marks a waiting message published and offers it to the automatic chat when its source
// routes it to a target; unknown or already published identities change nothing.
void PublishPlatformChatMessageLocked(PlatformChatState& state, const std::wstring& identity);

// Publishes the display queue's next identity when its time has come (steady `now`).
void AdvancePlatformChatDisplayLocked(PlatformChatState& state, std::int64_t now);

// Resets filters that name a source no longer configured to every source.
void NormalizeAutomaticChatSettingsLocked(const PlatformChatState& state, PlatformChatAutomaticSettings& settings);

// Stores the local file of a resolved picture wherever `url` is used in the histories and
// the on-air messages (each changed on-air message's target gets a new revision).
// The live metrics rows showing it as their channel picture get the file too (and the
// metrics revision moves). Answers whether anything changed; both revisions then advanced.
bool StorePlatformChatImagePathLocked(PlatformChatState& state, const std::wstring& url, const std::wstring& path);

// Begins a chat broadcast: a new, empty store and history, nothing on air, and every
// source given a new generation and due at `now`. Code 4 while a mutation is pending,
// code 7 without a store.
IntegrationStatus BeginPlatformChatBroadcastLocked(PlatformChatState& state, std::uint64_t now);

// Ends the chat broadcast: the history keeps its context, waiting messages become
// published, the queues end their session and the store closes keeping its data.
void EndPlatformChatBroadcastLocked(PlatformChatState& state);

// Closes every live connection, wipes every token and forgets every source.
void ClearPlatformChatSourcesLocked(PlatformChatState& state);

} // namespace Orvex::Native::Integrations
