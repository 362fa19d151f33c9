#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// Trimmed, one leading "." dropped, lower-cased, with the common aliases mapped.
std::wstring NormalizeRecordingFormat(std::wstring_view format);
bool IsSupportedRecordingFormat(std::wstring_view format);
// Trimmed; the bus-mix spellings become "BusMixAndSeparateFiles".
std::wstring NormalizeRecordingIsoOutputMode(std::wstring_view mode);
// Trimmed; "none"/"opaque", "premultiplied" and "straight" take their canonical spelling.
std::wstring NormalizeOutputAlphaChannelMode(std::wstring_view mode);
bool IsKnownOutputAlphaChannelMode(std::wstring_view mode) noexcept;
// Trimmed; empty becomes "default".
std::wstring NormalizeOutputAudioDeviceId(std::wstring_view deviceId);
// One upper-case letter "A" to "H".
bool IsFixedAudioBusId(std::wstring_view id) noexcept;
// Empty or the layout-render marker.
bool IsLayoutRenderSettingsProfileId(std::wstring_view renderProfileId) noexcept;
bool OutputCustomRenderPresetIdsEmpty(const OutputProfileRecord& profile) noexcept;
// Trimmed, "$NAME" and "${NAME}" expanded from the environment, made absolute and
// lexically normalized; empty stays empty.
std::wstring NormalizeFolderPath(std::wstring_view folder);
// The user's videos folder in normalized form; empty when it cannot be resolved.
std::wstring DefaultRecordingOutputFolderPath();
// The sources of the collection and the collection-less Replay sources.
std::vector<std::wstring> SourceIdsForCollection(const std::vector<SourceDefinitionRecord>& sources,
                                                 std::wstring_view collectionId);

} // namespace Orvex::Native::Core
