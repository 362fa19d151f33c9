#pragma once

#include "runtime/session/RuntimeResult.h"

#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Motion::Sources
{
class MotionRemoteImageCache;
} // namespace Orvex::Native::Motion::Sources

namespace Orvex::Native::Integrations
{
struct PlatformChatSourceConfig;
struct LiveBroadcastMetrics;
} // namespace Orvex::Native::Integrations

// Which broadcasts the platform chat and the live metrics follow, and what the
// integrations session's chat workers ask of the application session.
namespace Orvex::Native::Runtime
{

class ApplicationSession;

// Hands the integrations session one chat source per active broadcast output of the
// open layouts whose account belongs to a chat platform, after ending the chat
// broadcast when no such output is active. Holds the output mutex throughout.
RuntimeResult ConfigurePlatformChatOpenLayouts(ApplicationSession& session);
// The live outputs whose figures the live metrics worker polls: YouTube and X with a
// broadcast event, Twitch and Kick always. Holds the output mutex throughout.
std::vector<Integrations::PlatformChatSourceConfig> LiveAccountBroadcasts(ApplicationSession& session);
// The worker's figures of the outputs still live and a placeholder for a live output
// without figures yet, each with its browser links. Holds the output mutex throughout.
std::vector<Integrations::LiveBroadcastMetrics> CopyLiveBroadcastMetrics(ApplicationSession& session);
// An active broadcast output streams to an account of a chat platform. The outputs of
// `stopping` do not count: a stop leaves its session active until its file or stream is
// closed, and the chat follows the outputs that go on.
bool HasActivePlatformChatBroadcastOutput(ApplicationSession& session, const std::set<std::wstring>& stopping = {});
// Begins the platform chat broadcast for outputs that went live.
RuntimeResult BeginPlatformChatBroadcastForOutputs(ApplicationSession& session);
// Ends the platform chat broadcast unless an output other than `stopping` carries it.
void EndPlatformChatBroadcastUnlessCarried(ApplicationSession& session, const std::set<std::wstring>& stopping);

// Renews the authorization of the account that serves `source` through the core
// session and reveals its new access token into `token`; false when no account serves
// it or the renewal or the reveal fails.
bool RefreshPlatformChatAccessToken(ApplicationSession& session, const Integrations::PlatformChatSourceConfig& source,
                                    std::wstring& token);
// The path of the motion session's cached copy of an https picture; empty without a
// motion session or when the picture cannot be fetched.
std::wstring ResolvePlatformChatProfileImage(ApplicationSession& session, const std::wstring& url);
// The same through a given cache; empty without one.
std::wstring ResolvePlatformChatProfileImage(Motion::Sources::MotionRemoteImageCache* cache, const std::wstring& url);

} // namespace Orvex::Native::Runtime
