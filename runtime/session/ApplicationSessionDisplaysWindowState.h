#pragma once

// The host's window state kept by the engine: the id rule of its per-collection files
// and the folder and file of a collection's dock layouts.

#include "runtime/session/RuntimeResult.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Ops
{
class OperationsService;
} // namespace Orvex::Native::Ops

namespace Orvex::Native::Runtime
{

// How projector windows behave, from the four Boolean projector settings.
struct ProjectorPolicyState
{
    bool hideCursor = false;
    bool alwaysOnTop = false;
    bool saveOnExit = false;
    bool limitOneFullscreenPerScreen = false;
};

inline constexpr wchar_t kWorkspaceDockLayoutFilePrefix[] = L"layout-";
inline constexpr wchar_t kWorkspaceDockLayoutFileExtension[] = L".xml";
inline constexpr std::size_t kWorkspaceDockLayoutMaxBytes = 4'194'304;

// Trimmed of the platform's white space, 1 to 128 ASCII letters, digits, "_" or "-":
// the normalized id; false (and `normalized` empty) for anything else.
bool NormalizeDockLayoutIdSegment(std::wstring_view text, std::wstring& normalized);

// The dock layout folder of a collection under the application data folder:
// UiWorkspaceLayouts/Collections/<id>/<Normal|Pro>[/Floating].
RuntimeResult ResolveWorkspaceDockLayoutCollectionDirectory(const Core::CoreSession* core,
                                                            const Ops::OperationsService* operations, bool floating,
                                                            const std::wstring& collectionId,
                                                            std::filesystem::path& folder);
// The folder's "workspace.xml" for an empty key, else "layout-<key>.xml".
RuntimeResult ResolveWorkspaceDockLayoutPath(const Core::CoreSession* core, const Ops::OperationsService* operations,
                                             bool floating, const std::wstring& collectionId,
                                             const std::wstring& layoutKey, std::filesystem::path& file);

} // namespace Orvex::Native::Runtime
