#pragma once

#include "foundation/core/Export.h"
#include "foundation/shortcuts/ShortcutBindings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Rules that act on shortcut bindings beyond reading and writing them: which binding a
// control event runs, which commands can only be bound inside a collection, which
// command parameters name workspace entities, and the rewrite of those ids when
// bindings are copied with a collection.
namespace Orvex::Native::Core
{

struct ShortcutMatchResult
{
    // 0 no binding matches, 1 exactly one best binding, 2 several match equally well.
    std::uint32_t status = 0;
    // The matched binding when status is 1; otherwise a default record.
    ShortcutBindingRecord binding;
    // Left 0 by the matcher; the core session fills in the revision it matched against.
    std::uint64_t revision = 0;
};

// A parameter name (UTF-8, as in the JSON object) and the id it references.
using ShortcutEntityReference = std::pair<std::string, std::wstring>;

// What the rules need of the areas that own transition sounds and output sessions.
// Those areas fill the members they provide and install the set once at start-up;
// while a member is empty the rules treat the references it would read as plain text:
// a "targetId" or "sessionId" value is neither reported as a reference nor rewritten.
struct ShortcutReferenceServices
{
    // True for the commands of transition sounds (their "targetId" names a sound
    // target, and they can only be bound inside a collection).
    std::function<bool(std::wstring_view commandId)> isTransitionSoundCommand;
    // The target with its entity id replaced through the map; empty when it cannot be.
    std::function<std::wstring(std::wstring_view target, const std::map<std::wstring, std::wstring>& idMap)>
        remapTransitionSoundTarget;
    // The (layout id, output profile id) of an output profile runtime session id.
    std::function<std::optional<std::pair<std::wstring, std::wstring>>(std::wstring_view sessionId)>
        parseOutputProfileRuntimeSessionId;
    // The runtime session id of a layout and an output profile.
    std::function<std::wstring(const std::wstring& layoutId, const std::wstring& outputProfileId)>
        outputProfileRuntimeSessionId;
};

// Replaces the services used by the forms below that take none. Safe to call from any
// thread; calls already running keep the set they started with.
ORVEX_EXPORT void InstallShortcutReferenceServices(ShortcutReferenceServices services);

// The binding that a control event runs. Only enabled bindings of exactly this
// collection, device kind and action kind whose control equals `controlId` (ASCII case
// ignored) take part; one whose scope equals `scope` (empty means "Global") beats a
// "Global" one, and global bindings do not apply in the "Viruzi Dedovazu" scope. An
// empty control or collection matches nothing.
ORVEX_EXPORT ShortcutMatchResult MatchShortcutBinding(std::span<const ShortcutBindingRecord> bindings,
                                                      std::wstring_view collectionId, unsigned deviceKind,
                                                      unsigned actionKind, std::wstring_view controlId,
                                                      std::wstring_view scope);

// True when the command can only be bound inside a collection.
ORVEX_EXPORT bool ShortcutRequiresCollection(std::wstring_view commandId);
ORVEX_EXPORT bool ShortcutRequiresCollection(std::wstring_view commandId, const ShortcutReferenceServices& services);

// True for the parameter names whose string value is the id of a workspace entity
// (exact, case-sensitive).
ORVEX_EXPORT bool IsShortcutEntityReference(std::string_view name);

// The entity ids that the binding's parameters name, in parameter name order.
// Unreadable parameters give an empty list.
ORVEX_EXPORT std::vector<ShortcutEntityReference> ShortcutEntityReferences(const ShortcutBindingRecord& binding);
ORVEX_EXPORT std::vector<ShortcutEntityReference> ShortcutEntityReferences(const ShortcutBindingRecord& binding,
                                                                           const ShortcutReferenceServices& services);

// Rewrites the entity ids in the binding's parameters through `idMap` (old id to new
// id) and stores them as compact JSON; an id that is not in the map becomes empty.
// Throws std::invalid_argument ("Shortcut values could not be copied.", "Shortcut
// target could not be copied." or "Transition sound target could not be copied.") and
// leaves the binding unchanged when the parameters cannot be rewritten, or when the
// rewritten parameters are more than the document reader accepts.
ORVEX_EXPORT void RemapShortcutReferences(ShortcutBindingRecord& binding,
                                          const std::map<std::wstring, std::wstring>& idMap);
ORVEX_EXPORT void RemapShortcutReferences(ShortcutBindingRecord& binding,
                                          const std::map<std::wstring, std::wstring>& idMap,
                                          const ShortcutReferenceServices& services);

} // namespace Orvex::Native::Core
