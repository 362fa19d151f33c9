// The projector windows the host reopens at the next start, kept as one JSON text
// setting. Only windows that still make sense in the workspace are stored, and a restore
// filters again and repairs the stored text when the workspace moved on.

#include "foundation/core/SettingValue.h"
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

namespace Json = Core::Security;

// The whole window list lives under this one key. A blank text here means there is nothing to
// restore, and SerializeProjectorStateJson produces exactly that for an empty list.
constexpr wchar_t kSavedStateKey[] = L"workspace.projectors.savedState";

// The range is half open: 160 passes, while 159.9 and 100000 do not. NaN and infinity fail as
// well.
bool AcceptableExtent(double value) noexcept
{
    return std::isfinite(value) && value >= 160 && value < 100000;
}

// Decides for both saving and restoring whether a window is kept. The fields that can be judged on
// their own come first, then the kind decides which records the workspace must still hold. Ids are
// compared exactly, so they have to arrive trimmed.
bool IsCurrent(const Core::DomainSnapshot& domain, const ProjectorWindowState& state)
{
    if (state.id.empty() || (state.mode != L"Windowed" && state.mode != L"Fullscreen") ||
        !IsWindowCoordinate(state.left) || !IsWindowCoordinate(state.top) || !AcceptableExtent(state.width) ||
        !AcceptableExtent(state.height))
    {
        return false;
    }
    if (state.kind == L"Preview" || state.kind == L"Program")
    {
        return true;
    }
    // It is not enough that both records exist: the scene must also belong to the collection of
    // the layout. A scene that now sits in another collection drops its window. The end checks
    // come first in the condition because the collection ids are read through the two iterators.
    if (state.kind == L"Scene")
    {
        const auto layout = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                         [&](const Core::LayoutRecord& record) { return record.id == state.layoutId; });
        const auto scene = std::find_if(domain.scenes.begin(), domain.scenes.end(),
                                        [&](const Core::SceneRecord& record) { return record.id == state.sceneId; });
        return layout != domain.layouts.end() && scene != domain.scenes.end() &&
               scene->collection_id == layout->collection_id;
    }
    if (state.kind == L"Source")
    {
        return std::any_of(domain.source_definitions.begin(), domain.source_definitions.end(),
                           [&](const Core::SourceDefinitionRecord& record) { return record.id == state.sourceId; });
    }
    // Any other kind is dropped, including the empty one that results when a stored window has no
    // readable "kind".
    return false;
}

// The stored windows, or false when the text is not one valid document.
bool ReadSavedProjectorStates(const std::string& utf8, std::vector<ProjectorWindowState>& states)
{
    // Clearing first means that each failing return leaves the list empty, so a caller cannot pick
    // up half a document.
    states.clear();
    Json::JsonValue root;
    std::wstring error;
    if (!Json::ParseJson(utf8, root, error, kMaxWindowStateJsonBytes) || Json::JsonObjectValue(&root) == nullptr)
    {
        return false;
    }
    const std::int64_t* version = Json::JsonInteger(Json::JsonFind(&root, "version"));
    const Json::JsonValue::Array* projectors = Json::JsonArrayValue(Json::JsonFind(&root, "projectors"));
    // Only version 1 is read, so a changed format needs its own branch here, or existing texts
    // count as unreadable and are cleared by the restore. The window limit is the one
    // SaveProjectorState enforces, so a saved list stays within it.
    if (version == nullptr || *version != 1 || projectors == nullptr || projectors->size() > kMaxProjectorWindowStates)
    {
        return false;
    }
    for (const Json::JsonValue& element : *projectors)
    {
        // An element that is not an object rejects the whole document, even when earlier ones were
        // read. An object with missing members is milder: it is kept here with defaults and left
        // to IsCurrent to judge.
        if (Json::JsonObjectValue(&element) == nullptr)
        {
            states.clear();
            return false;
        }
        ProjectorWindowState state;
        state.id = ReadProjectorJsonText(element, "id");
        state.kind = ReadProjectorJsonText(element, "kind");
        state.mode = ReadProjectorJsonText(element, "mode");
        state.screenKey = ReadProjectorJsonText(element, "screenKey");
        state.layoutId = ReadProjectorJsonText(element, "layoutId");
        state.sceneId = ReadProjectorJsonText(element, "sceneId");
        state.sourceId = ReadProjectorJsonText(element, "sourceId");
        state.title = ReadProjectorJsonText(element, "title");
        ReadProjectorJsonNumber(element, "left", state.left);
        ReadProjectorJsonNumber(element, "top", state.top);
        ReadProjectorJsonNumber(element, "width", state.width);
        ReadProjectorJsonNumber(element, "height", state.height);
        // A missing member, or one that is not a boolean, counts as not maximized.
        const bool* maximized = Json::JsonBoolean(Json::JsonFind(&element, "isMaximized"));
        state.isMaximized = maximized != nullptr && *maximized;
        states.push_back(std::move(state));
    }
    return true;
}

RuntimeResult CommitSavedState(Core::CoreSession& core, const std::wstring& text)
{
    return CommitCoreSettingsAtomically(core, {{kSavedStateKey, Core::SettingValue::Text(text)}});
}

} // namespace

// Seventeen significant digits are enough for a double to come back bit for bit, which the text
// comparison in the restore relies on. 0.1 becomes 0.10000000000000001, and 1920 is written
// without a decimal point. The longest output has a sign, 17 digits, a point and an exponent such
// as e-308, 24 characters in all, so the buffer cannot run out.
void AppendProjectorJsonNumber(std::string& json, double value)
{
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
    json.append(buffer, written.ptr);
}

// Accepts both number forms because the writer puts out whole values such as 1920 without a point.
// When the member is missing or not a number, value keeps what the caller had in it.
void ReadProjectorJsonNumber(const Json::JsonValue& object, std::string_view name, double& value)
{
    const Json::JsonValue* member = Json::JsonFind(&object, name);
    if (const double* number = Json::JsonNumber(member))
    {
        value = *number;
    }
    else if (const std::int64_t* integer = Json::JsonInteger(member))
    {
        value = static_cast<double>(*integer);
    }
}

// Throws instead of returning a shortened text. The projector code above and below does not catch
// it, so a failed conversion leaves SaveProjectorState as an exception and not as a RuntimeResult.
std::string RuntimeWideToUtf8(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        throw std::runtime_error("wide text could not be converted to UTF-8");
    }
    return utf8;
}

std::wstring RuntimeUtf8ToWide(std::string_view text)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(text, wide))
    {
        throw std::runtime_error("UTF-8 text could not be converted to wide text");
    }
    return wide;
}

// Adds the quotes itself and escapes after the conversion, so callers pass the raw wide text.
void AppendProjectorJsonString(std::string& json, std::wstring_view text)
{
    json.push_back('"');
    json.append(Json::EscapeJsonString(RuntimeWideToUtf8(text)));
    json.push_back('"');
}

// A missing or non-text member reads as empty. Surrounding space is removed, so a stored " Main "
// comes back as "Main" and the restore then rewrites the setting. The converted temporary lives
// only until the end of the return statement, which is why the result is copied into a string
// there.
std::wstring ReadProjectorJsonText(const Json::JsonValue& object, std::string_view name)
{
    const std::string* text = Json::JsonString(Json::JsonFind(&object, name));
    if (text == nullptr)
    {
        return {};
    }
    return std::wstring(Core::Text::TrimWideSpace(RuntimeUtf8ToWide(*text)));
}

// Keeps the order of the windows. If it changed, the restore would see a different text and write
// the setting for no reason.
std::vector<ProjectorWindowState> FilterCurrentProjectorStates(const Core::DomainSnapshot& domain,
                                                               const std::vector<ProjectorWindowState>& states)
{
    std::vector<ProjectorWindowState> current;
    std::copy_if(states.begin(), states.end(), std::back_inserter(current),
                 [&](const ProjectorWindowState& state) { return IsCurrent(domain, state); });
    return current;
}

// The restore compares this output with the stored text character by character. Member order,
// spacing and number format are therefore part of the contract: changing any of them makes the
// next restore rewrite a setting whose windows are unchanged.
std::wstring SerializeProjectorStateJson(const std::vector<ProjectorWindowState>& states)
{
    if (states.empty())
    {
        return {};
    }
    std::string json = R"({"version":1,"projectors":[)";
    for (std::size_t index = 0; index < states.size(); ++index)
    {
        const ProjectorWindowState& state = states[index];
        json.append(index == 0 ? "{" : ",{");
        const std::pair<const char*, const std::wstring*> texts[] = {
            {"id", &state.id},
            {"kind", &state.kind},
            {"mode", &state.mode},
            {"screenKey", &state.screenKey},
            {"layoutId", &state.layoutId},
            {"sceneId", &state.sceneId},
            {"sourceId", &state.sourceId},
            {"title", &state.title},
        };
        // Each text and number is followed by a comma without checking for the last one. That is
        // valid JSON only because isMaximized always comes after them and closes the object.
        for (const auto& [name, value] : texts)
        {
            json.append("\"").append(name).append("\":");
            AppendProjectorJsonString(json, *value);
            json.push_back(',');
        }
        const std::pair<const char*, double> numbers[] = {
            {"left", state.left}, {"top", state.top}, {"width", state.width}, {"height", state.height}};
        for (const auto& [name, value] : numbers)
        {
            json.append("\"").append(name).append("\":");
            AppendProjectorJsonNumber(json, value);
            json.push_back(',');
        }
        json.append(state.isMaximized ? R"("isMaximized":true})" : R"("isMaximized":false})");
    }
    json.append("]}");
    std::wstring wide;
    Core::Text::TryUtf8ToWide(json, wide);
    return wide;
}

// Fills states with the windows to reopen and may write the setting on the way. It reads the
// policy, then the text, parses it, filters it and stores the filtered form if that differs.
RuntimeResult ApplicationSession::CopyProjectorRestoreState(std::vector<ProjectorWindowState>& states)
{
    states.clear();
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    ProjectorPolicyState policy;
    // With saveOnExit off, this returns the successful read: the caller gets no windows and no
    // error, and the stored text stays as it is.
    if (RuntimeResult read = CopyProjectorPolicy(policy); read.Failed() || !policy.saveOnExit)
    {
        return read;
    }
    std::wstring stored;
    if (RuntimeResult read = ReadCoreTextSetting(*coreSession, kSavedStateKey, stored); read.Failed())
    {
        return read;
    }
    if (Core::Text::TrimWideSpace(stored).empty())
    {
        return RuntimeOk();
    }
    std::vector<ProjectorWindowState> saved;
    // An unreadable text is replaced by an empty one, so the next start takes the blank path above
    // and does not parse it again.
    if (!ReadSavedProjectorStates(RuntimeWideToUtf8(stored), saved))
    {
        return CommitSavedState(*coreSession, std::wstring());
    }
    states = FilterCurrentProjectorStates(*coreSession->AcquireDomainState(), saved);
    const std::wstring current = SerializeProjectorStateJson(states);
    // With three stored windows of which one lost its scene, two are serialized, the texts differ
    // and the shorter one is stored. If none is left, the setting becomes empty. states is already
    // filled at this point, also when the commit fails.
    if (current != stored)
    {
        return CommitSavedState(*coreSession, current);
    }
    return RuntimeOk();
}

// An empty list, or one where no window is current, clears the setting. The saveOnExit policy is
// not consulted here, only on restore.
RuntimeResult ApplicationSession::SaveProjectorState(std::vector<ProjectorWindowState> states)
{
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // The limit applies to the list as given: one that is too long is refused whole, even if
    // filtering would have brought it under the limit.
    if (states.size() > kMaxProjectorWindowStates)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.1a68f139fd2e3a35"));
    }
    const std::vector<ProjectorWindowState> current =
        FilterCurrentProjectorStates(*coreSession->AcquireDomainState(), states);
    return CommitSavedState(*coreSession, SerializeProjectorStateJson(current));
}

} // namespace Orvex::Native::Runtime
