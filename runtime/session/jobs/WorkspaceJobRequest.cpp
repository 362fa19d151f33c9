// The request's own rules: which kinds are open, what it weighs, which lane runs it
// and whether it may replace an older queued job.

#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include "foundation/security/SecureErase.h"

#include <algorithm>
#include <atomic>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

// Computes a request's weight, lane and coalescing answer from its own fields, so an answer holds
// only while those fields stay unchanged. Lane choice is a chain of tests in which the first match
// wins and lane 0 takes the rest; the coalescing test asks for the lane in its last step. The
// destructor erases the key texts through the same call that owners can make earlier. The one
// piece of shared state is the atomic observer pointer.
std::uint64_t TextBytes(const std::wstring& text)
{
    return 4u * static_cast<std::uint64_t>(text.size());
}

std::uint64_t PathBytes(const std::filesystem::path& path)
{
    // Counts path units once each, unlike text: 20 units add 20 here but 80 through TextBytes.
    return static_cast<std::uint64_t>(path.native().size());
}

bool Is(const WorkspaceJobRequest& request, WorkspaceJobKind kind)
{
    return request.kind == static_cast<std::uint32_t>(kind);
}

std::atomic<SecretWipeObserver> secretWipeObserver{nullptr};

void Wipe(std::wstring& text) noexcept
{
    // The erase must come before clear(), which only resets the length and would leave the
    // characters in the buffer. Empty text skips both the erase and the observer.
    if (!text.empty())
    {
        Platform::Foundation::SecureErase(text.data(), text.size() * sizeof(wchar_t));
        // Loaded once into a local, so a concurrent store of null cannot slip in between the test
        // and the call.
        if (const SecretWipeObserver observer = secretWipeObserver.load())
        {
            observer(text.data(), text.size());
        }
    }
    text.clear();
}

} // namespace

void SetSecretWipeObserver(SecretWipeObserver observer) noexcept
{
    secretWipeObserver.store(observer);
}

// False does not prove that a kind is valid: numbers outside 5 to 93 also give false, as does 40,
// which the enum does not name.
bool IsUnassignedWorkspaceJobKind(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 17:
    case 27:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 51:
    case 56:
    case 88:
        return true;
    default:
        return false;
    }
}

bool IsCapturedWorkspaceJobKind(std::uint32_t kind) noexcept
{
    return kind == 65 || kind == 67 || kind == 68 || kind == 75 || kind == 76 || kind == 77;
}

WorkspaceJobRequest::~WorkspaceJobRequest()
{
    WipeSecretTexts();
}

// The choice rests on kind and subKind, so both must still hold their values when this runs. A
// second call finds the texts empty and does nothing.
void WorkspaceJobRequest::WipeSecretTexts() noexcept
{
    // A settings utility command carries two service keys in clear; every other copy
    // of a key is wiped after use, so these are too.
    if (kind == static_cast<std::uint32_t>(WorkspaceJobKind::WorkspaceUtilityCommand) && subKind == 3)
    {
        Wipe(text40);
        Wipe(text32);
    }
}

// Adds a fixed base, a flat charge per entry and the text lengths. With a 10-character text8 and
// one 5-character id, that is 1040 + 40 + (24 + 20) = 1124.
std::uint64_t RequestBytes(const WorkspaceJobRequest& request)
{
    std::uint64_t bytes = 1040;
    for (const std::wstring* text :
         {&request.text8, &request.text16, &request.text24, &request.text32, &request.text40, &request.text48})
    {
        bytes += TextBytes(*text);
    }
    if (request.sceneSourceNote)
    {
        bytes += 72 + TextBytes(request.sceneSourceNote->rich_text_rtf_base64) +
                 TextBytes(request.sceneSourceNote->plain_text);
    }
    if (request.providerCommand)
    {
        bytes += 104 + TextBytes(request.providerCommand->sourceId);
    }
    for (const Core::SourceSettingRecord& setting : request.sourceSettings)
    {
        bytes += 72 + TextBytes(setting.key) + TextBytes(setting.value.textValue);
    }
    for (const WorkspaceSettingMutation& mutation : request.settingMutations)
    {
        bytes += 80 + TextBytes(mutation.key) + TextBytes(mutation.value.textValue);
    }
    for (const Core::FilterParameterValueRecord& value : request.filterParameters)
    {
        bytes += 72 + TextBytes(value.parameter_id) + TextBytes(value.value.textValue);
    }
    for (const std::wstring& id : request.ids)
    {
        bytes += 24 + TextBytes(id);
    }
    for (const std::filesystem::path& path : request.paths)
    {
        bytes += 24 + PathBytes(path);
    }
    for (const Core::MissingSourceFileReplacementRecord& replacement : request.replacements)
    {
        bytes += 168 + TextBytes(replacement.source_id) + TextBytes(replacement.content_item_id) +
                 TextBytes(replacement.path_key) + TextBytes(replacement.filter_node_id) +
                 TextBytes(replacement.template_id) + PathBytes(replacement.replacement_path);
    }
    for (const Core::MissingSourceFileRecord& file : request.missingFiles)
    {
        bytes += 200 + TextBytes(file.source_id) + TextBytes(file.content_item_id) + TextBytes(file.path_key) +
                 TextBytes(file.filter_node_id) + TextBytes(file.template_id) + PathBytes(file.path);
    }
    // The job functions are opaque here, so their weight comes from the figures stored beside
    // them; a figure left at 0 adds nothing.
    bytes += request.replayJobBytes;
    bytes += request.panelJobBytes;
    bytes += request.outputJobBytes;
    bytes += request.guestJobBytes;
    return bytes;
}

unsigned WorkspaceLane(const WorkspaceJobRequest& request)
{
    const std::uint32_t kind = request.kind;
    const std::uint32_t sub = request.subKind;
    // A source command without a provider command, or with a command kind outside 1 to 15, matches
    // no later test and ends on lane 0.
    if (Is(request, WorkspaceJobKind::SourceCommand) && request.providerCommand &&
        request.providerCommand->command.kind >= 1 && request.providerCommand->command.kind <= 15)
    {
        return 6;
    }
    if (kind == 80 || kind == 82)
    {
        return 6;
    }
    if ((kind == 90 && (sub <= 4 || sub == 29)) || (kind == 92 && sub == 2) || (kind == 93 && sub <= 2))
    {
        return 4;
    }
    // Only the presence of the key counts, not its value.
    if (kind == 73 && sub == 44 && request.number64 == 6 &&
        std::any_of(request.sourceSettings.begin(), request.sourceSettings.end(),
                    [](const Core::SourceSettingRecord& setting) { return setting.key == L"sourceId"; }))
    {
        return 4;
    }
    // This block returns for every subKind: 21 gives lane 5, 26 gives lane 3 and 12 gives lane 0.
    if (kind == 77)
    {
        if ((sub >= 1 && sub <= 11) || sub == 29 || sub == 44)
        {
            return 4;
        }
        if (sub == 21 || sub == 45)
        {
            return 5;
        }
        if (sub >= 25 && sub <= 27)
        {
            return 3;
        }
        return 0;
    }
    if (kind == 76 && sub < 100)
    {
        return 5;
    }
    // Sharing one lane keeps these kinds in id order, so an open, its commands and its close
    // cannot overtake each other or overlap.
    if (kind == 14 || kind == 15 || kind == 16 || kind == 59 || kind == 60 || kind == 61 || (kind >= 69 && kind <= 72))
    {
        return 1;
    }
    if (kind == 74 && (sub == 4 || sub == 6))
    {
        return 2;
    }
    if (kind == 75)
    {
        if ((sub >= 6 && sub <= 10) || sub == 14)
        {
            return 4;
        }
        if (sub >= 1 && sub <= 3)
        {
            return 3;
        }
        return 0;
    }
    return 0;
}

bool Coalescible(const WorkspaceJobRequest& request)
{
    const std::uint32_t kind = request.kind;
    const std::uint32_t sub = request.subKind;
    switch (kind)
    {
    case 14:
    case 45:
        return true;
    case 31:
        return sub == 1;
    case 16:
    case 38:
    case 72:
        // Any other subKind leaves the switch and still gets the provider command test at the end.
        if (sub == 103)
        {
            return true;
        }
        break;
    case 42:
        // Exactly one parameter is required; none or several keep the job separate.
        return request.filterParameters.size() == 1 && (sub == 5 || sub == 6);
    case 73:
        return sub == 39 || sub == 40 || (sub == 46 && !request.settingMutations.empty());
    case 82:
        return sub == 102 || sub == 116 || sub == 137 ||
               (sub == 103 && (request.number72 == 3 || request.number72 == 6)) ||
               (sub == 141 && request.number72 == 1);
    default:
        break;
    }
    // Reached by source commands, for example: provider command kind 3 puts them on lane 6 and
    // gives true. Kinds 16 and 72 run on lane 1, so they fail here.
    return WorkspaceLane(request) == 6 && request.providerCommand && request.providerCommand->command.kind == 3;
}

} // namespace Orvex::Native::Runtime::Jobs
