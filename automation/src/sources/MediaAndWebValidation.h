#pragma once

// The kind steps of the web-fed sources (live chat, built-in browser capture, browser)
// and of the slide show and dynamic media sources, with the helpers they share.

#include "automation/src/sources/ConfiguredSourceValidation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

class CommandRegistry;

// An Int64 setting as it is, a finite Double rounded half away from zero; none else.
std::optional<std::int64_t> ReadSourceNumber(SourceSettings settings, std::wstring_view key);

bool BrowserSourceUsesLocalFile(SourceSettings settings) noexcept;
// The saved page's permission level: 0 to 5 (larger values capped), 1 otherwise.
std::int64_t ConfiguredBrowserSourcePermission(SourceSettings settings) noexcept;

bool ValidateLiveChatSettings(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId,
                              const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop, bool isCreate,
                              ConfiguredSourceWrite& write);
// A complete command (a create or a desktop item edit) names its template.
bool ValidatePlatformChatSourceCommand(const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop,
                                       bool isCreate, bool desktopItemEdit);
bool ValidateOBrowserCaptureSettings(const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate);
// Other origins never name a page of their own: they reuse a saved browser source's
// page, at most at its permission level.
bool PrepareBrowserSourceSettings(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                  const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                  bool fromDesktop, ConfiguredSourceWrite& write);

// "1" to "4096" as the index 0 to 4095.
std::optional<std::size_t> SlideShowItemOrdinal(std::wstring_view text) noexcept;
// The switched-on transition marked default, else the first switched-on one.
const OrvexRuntimeCoreSavedSceneTransitionView* DefaultContentTransition(const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                                                       std::wstring_view collectionId) noexcept;
// A saved transition of the id that may switch content in the collection.
bool ContentTransitionUsable(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId,
                             std::wstring_view id);
// The saved slide show's item paths in order.
std::vector<std::wstring> ReadSlideShowItems(const OrvexRuntimeCoreSourceView& source);
// An empty sound, or one the runtime lists for the collection.
bool ContentTransitionSoundAvailable(CommandRegistry& registry, std::wstring_view collectionId,
                                     std::wstring_view soundId);

bool ValidateSlideShowSettings(CommandRegistry& registry, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                               std::wstring_view collectionId, const OrvexAutomationCoreDomainMutationPayload& payload,
                               bool isCreate, bool fromDesktop, ConfiguredSlideShowWrite& write);
bool ValidateDynamicMediaScope(CommandRegistry& registry, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                               std::wstring_view collectionId, const OrvexAutomationCoreDomainMutationPayload& payload,
                               bool isCreate, bool fromDesktop, ConfiguredSourceWrite& write);

} // namespace Orvex::Native::Automation
