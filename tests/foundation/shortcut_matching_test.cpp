/*
 * Covers what happens to a shortcut binding after it is loaded: choosing one for a pressed
 * control, deciding whether its command needs a collection, listing the entity ids in its JSON
 * parameters, and replacing those ids through a map. Knowledge of session ids and transition
 * sounds comes in as callbacks, which the tests pass directly, leave empty or install for the
 * short call forms. Listing gives an empty result for parameters it cannot read, whereas remapping
 * throws and leaves them as they were. The final test feeds remapped bindings back through the
 * document reader, because both must agree on the size limit.
 */
#include "foundation/shortcuts/ShortcutBindings.h"
#include "foundation/shortcuts/ShortcutRules.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

using IdMap = std::map<std::wstring, std::wstring>;

// The device and action kinds keep their defaults, which have to be 1 for Match to find the
// binding. The collection is the one Match asks for unless told otherwise.
ShortcutBindingRecord Binding(std::wstring id, std::wstring control, std::wstring scope = L"Global")
{
    ShortcutBindingRecord binding;
    binding.bindingId = std::move(id);
    binding.commandId = L"scene.switch";
    binding.controlId = std::move(control);
    binding.scope = std::move(scope);
    binding.collectionId = L"c1";
    return binding;
}

// Asks with a lower-case control by default while the bindings say Ctrl+K, so most matches here
// also depend on ASCII case being ignored.
ShortcutMatchResult Match(const std::vector<ShortcutBindingRecord>& bindings, std::wstring_view scope = L"Global",
                          std::wstring_view control = L"ctrl+k", std::wstring_view collection = L"c1")
{
    return MatchShortcutBinding(bindings, collection, 1, 1, control, scope);
}

// ---- Matching -------------------------------------------------------------------------

TEST(ShortcutMatching, EqualCandidatesAreAmbiguousUntilOneIsDisabled)
{
    std::vector<ShortcutBindingRecord> bindings{Binding(L"a", L"Ctrl+K"), Binding(L"b", L"CTRL+k")};
    const ShortcutMatchResult ambiguous = Match(bindings);
    // Status 0 means no match, 1 a single winner and 2 a tie. A tie names no binding: the record
    // stays at its defaults and the revision at 0, so callers must look at the status before they
    // use the binding.
    EXPECT_EQ(ambiguous.status, 2u);
    EXPECT_EQ(ambiguous.binding, ShortcutBindingRecord{});
    EXPECT_EQ(ambiguous.revision, 0u);

    // A disabled binding drops out before candidates are compared, so the other one no longer has
    // a rival.
    bindings[0].enabled = false;
    const ShortcutMatchResult single = Match(bindings);
    EXPECT_EQ(single.status, 1u);
    EXPECT_EQ(single.binding, bindings[1]);
}

TEST(ShortcutMatching, ScopedBindingBeatsGlobalOnes)
{
    // The scoped binding stands between global ones, so neither the first nor the last entry wins
    // by position. Three global matches do not make the result ambiguous, because they rank below
    // the scoped one.
    const std::vector<ShortcutBindingRecord> bindings{Binding(L"g1", L"Ctrl+K"), Binding(L"g2", L"Ctrl+K"),
                                                      Binding(L"scoped", L"Ctrl+K", L"Editor"),
                                                      Binding(L"g3", L"Ctrl+K")};
    const ShortcutMatchResult result = Match(bindings, L"editor");
    EXPECT_EQ(result.status, 1u);
    EXPECT_EQ(result.binding.bindingId, L"scoped");
    // Without a scoped binding the globals are ambiguous.
    EXPECT_EQ(Match({bindings[0], bindings[1]}, L"Editor").status, 2u);
    // A single global binding still serves a scope that has none of its own.
    EXPECT_EQ(Match({bindings[0]}, L"Editor").binding.bindingId, L"g1");
}

TEST(ShortcutMatching, ExclusiveScopeIgnoresGlobalBindings)
{
    const std::vector<ShortcutBindingRecord> global{Binding(L"g", L"Ctrl+K")};
    // This scope does not fall back to global bindings, unlike Editor above, and it is recognised
    // in any ASCII case. A binding made for the scope itself still matches.
    for (std::wstring_view scope : {L"Viruzi Dedovazu", L"viruzi dedovazu", L"VIRUZI DEDOVAZU"})
    {
        EXPECT_EQ(Match(global, scope).status, 0u);
    }
    const std::vector<ShortcutBindingRecord> scoped{Binding(L"g", L"Ctrl+K"),
                                                    Binding(L"v", L"Ctrl+K", L"Viruzi Dedovazu")};
    EXPECT_EQ(Match(scoped, L"viruzi DEDOVAZU").binding.bindingId, L"v");
}

TEST(ShortcutMatching, EmptyScopeMeansGlobal)
{
    const ShortcutMatchResult result = Match({Binding(L"g", L"Ctrl+K")}, L"");
    EXPECT_EQ(result.status, 1u);
    EXPECT_EQ(result.binding.bindingId, L"g");
    // Both are rank 1 for the "Global" scope: ambiguous, not a global-versus-scoped win.
    EXPECT_EQ(Match({Binding(L"g", L"Ctrl+K"), Binding(L"G", L"Ctrl+K", L"GLOBAL")}, L"").status, 2u);
}

TEST(ShortcutMatching, OnlyExactCandidatesTakePart)
{
    // Each record differs from the request in a single property, so one comparison left out would
    // raise the status above 0. Collection ids are compared with case, C1 against c1, and an empty
    // collection is not a wildcard.
    ShortcutBindingRecord otherCollection = Binding(L"c", L"Ctrl+K");
    otherCollection.collectionId = L"C1";
    ShortcutBindingRecord applicationWide = Binding(L"w", L"Ctrl+K");
    applicationWide.collectionId.clear();
    ShortcutBindingRecord otherDevice = Binding(L"d", L"Ctrl+K");
    otherDevice.deviceKind = 2;
    ShortcutBindingRecord otherAction = Binding(L"a", L"Ctrl+K");
    otherAction.actionKind = 2;
    ShortcutBindingRecord otherScope = Binding(L"s", L"Ctrl+K", L"Editor");
    const ShortcutBindingRecord longerControl = Binding(L"l", L"Ctrl+KK");
    // Letters outside ASCII never fold, whatever the process locale says.
    const ShortcutBindingRecord accented = Binding(L"e", L"Ctrl+\x00c9");
    EXPECT_EQ(
        Match({otherCollection, applicationWide, otherDevice, otherAction, otherScope, longerControl, accented}).status,
        0u);
    EXPECT_EQ(Match({accented}, L"Global", L"ctrl+\x00e9").status, 0u);
    // The ASCII letters of CTRL fold as usual, and the accented capital matches because it is the
    // same character on both sides.
    EXPECT_EQ(Match({accented}, L"Global", L"CTRL+\x00c9").status, 1u);
}

TEST(ShortcutMatching, EmptyControlOrCollectionMatchesNothing)
{
    ShortcutBindingRecord emptyEverything = Binding(L"x", L"");
    emptyEverything.collectionId.clear();
    const std::vector<ShortcutBindingRecord> bindings{Binding(L"a", L"Ctrl+K"), emptyEverything};
    EXPECT_EQ(Match(bindings, L"Global", L"").status, 0u);
    EXPECT_EQ(Match(bindings, L"Global", L"Ctrl+K", L"").status, 0u);
}

// ---- Collection-bound commands ----------------------------------------------------------

TEST(ShortcutMatching, RequiresCollection)
{
    struct Case
    {
        const wchar_t* commandId;
        bool required;
    };
    // Pairs of close names mark where each rule ends. The audio commands need a collection, but
    // the master and bus volume do not, nor does the bare word audio. trigger.execute and
    // output.status.get do not extend to longer names. Among the source commands, editing text
    // properties or gradient stops is exempt while visibility is not. Case matters, as
    // Scene.switch shows.
    const Case cases[] = {
        {L"audio.master.volume.set", false},
        {L"audio.bus.volume.set", false},
        {L"audio.volume.set", true},
        {L"audio.mute", true},
        {L"audio", false},
        {L"trigger.execute", true},
        {L"trigger.execute.now", false},
        {L"output.status.get", true},
        {L"output.status.getter", false},
        {L"stream.start", true},
        {L"scene.switch", true},
        {L"source.text.properties.font", false},
        {L"source.gradient.stop.add", false},
        {L"source.videoCapture.properties.x", false},
        {L"source.text.visible", true},
        {L"motion.source.customEvent.run", true},
        {L"motion.template.open", false},
        {L"transition.saved.apply", true},
        {L"transition.cut", false},
        {L"guest.transition.sound.play", true},
        {L"Scene.switch", false},
        {L"", false},
        {L"workspace.layout.select", true},
        {L"workspace.collection.select", false},
    };
    // No callback is set, so the answers come from the built-in rules alone.
    const ShortcutReferenceServices none;
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(std::string(entry.commandId, entry.commandId + std::wcslen(entry.commandId)));
        EXPECT_EQ(ShortcutRequiresCollection(entry.commandId, none), entry.required);
    }
}

TEST(ShortcutMatching, TransitionSoundCommandsRequireACollectionWhenTheAudioAreaTellsThem)
{
    ShortcutReferenceServices services;
    // The callback can add commands that need a collection. Without it transition.sound.play is
    // treated like other transition commands, and with it transition.cut still needs none.
    services.isTransitionSoundCommand = [](std::wstring_view id) { return id.starts_with(L"transition.sound."); };
    EXPECT_FALSE(ShortcutRequiresCollection(L"transition.sound.play", ShortcutReferenceServices{}));
    EXPECT_TRUE(ShortcutRequiresCollection(L"transition.sound.play", services));
    EXPECT_FALSE(ShortcutRequiresCollection(L"transition.cut", services));
}

// ---- Entity references ------------------------------------------------------------------

TEST(ShortcutMatching, EntityReferenceNames)
{
    for (const char* name : {"sceneId", "appleDeviceScreenSourceId", "windowCaptureSourceId", "layoutId", "tabId"})
    {
        EXPECT_TRUE(IsShortcutEntityReference(name)) << name;
    }
    // Names are compared to the character, so a capital or a trailing blank is enough to fail.
    // referencedSceneIds, sessionId, animation and targetId can carry ids too, but in forms of
    // their own, which the listing and remapping tests cover separately.
    for (const char* name :
         {"SceneId", "sceneid", "referencedSceneIds", "sessionId", "animation", "targetId", "", "sceneId ", "id"})
    {
        EXPECT_FALSE(IsShortcutEntityReference(name)) << name;
    }
}

ShortcutBindingRecord WithParameters(std::wstring parameters, std::wstring commandId = L"scene.switch")
{
    ShortcutBindingRecord binding = Binding(L"b", L"Ctrl+K");
    binding.commandId = std::move(commandId);
    binding.commandParameters = std::move(parameters);
    return binding;
}

// Supplies small formats for the tests: a session id is layout|profile and a sound target is
// scene: followed by an id. Commands that start with transition.sound. count as sound commands.
ShortcutReferenceServices SessionAndSoundServices()
{
    ShortcutReferenceServices services;
    services.isTransitionSoundCommand = [](std::wstring_view id) { return id.starts_with(L"transition.sound."); };
    services.remapTransitionSoundTarget = [](std::wstring_view target, const IdMap& map) -> std::wstring
    {
        // A target that names no scene has nothing to map and comes back unchanged.
        if (!target.starts_with(L"scene:"))
        {
            return std::wstring(target);
        }
        // The prefix scene: is 6 characters long, so substr(6) is the bare id. With scene mapped
        // to S2, scene:scene becomes scene:S2; an id that is not in the map gives empty text,
        // which clears the target.
        const auto found = map.find(std::wstring(target.substr(6)));
        return found == map.end() ? std::wstring{} : L"scene:" + found->second;
    };
    services.parseOutputProfileRuntimeSessionId =
        [](std::wstring_view text) -> std::optional<std::pair<std::wstring, std::wstring>>
    {
        const std::size_t bar = text.find(L'|');
        // Accepts exactly one bar with text on both sides. "lay|prof" splits at index 3; "|prof"
        // fails because the bar is at 0, and "lay|" because nothing follows it.
        if (bar == std::wstring_view::npos || bar == 0 || bar + 1 == text.size() ||
            text.find(L'|', bar + 1) != std::wstring_view::npos)
        {
            return std::nullopt;
        }
        return std::pair{std::wstring(text.substr(0, bar)), std::wstring(text.substr(bar + 1))};
    };
    // The reverse of the parser above: the mapped halves L2 and P2 are joined to L2|P2.
    services.outputProfileRuntimeSessionId = [](const std::wstring& layout, const std::wstring& profile)
    { return layout + L"|" + profile; };
    return services;
}

TEST(ShortcutMatching, EntityReferencesInNameOrder)
{
    // The references are expected in the order of the parameter names, not in the order written:
    // animation, layoutId, referencedSceneIds, sceneId, sessionId, sourceId. Empty strings and the
    // number 7 in the scene list are passed over, though remapping refuses such a mixed list. The
    // animation gives up the part before its line feed, and the session id yields two references,
    // the layout first.
    const ShortcutBindingRecord binding = WithParameters(
        LR"({"sourceId":"src","referencedSceneIds":["s1","",7,"s2"],"sceneId":"","volume":0.5,"layoutId":"L",)"
        LR"("sessionId":"lay|prof","title":"t","animation":"src2\nfade"})",
        L"motion.source.customEvent.run");
    const auto references = ShortcutEntityReferences(binding, SessionAndSoundServices());
    const std::vector<ShortcutEntityReference> want{
        {"sourceId", L"src2"}, {"layoutId", L"L"},           {"sceneId", L"s1"},   {"sceneId", L"s2"},
        {"layoutId", L"lay"},  {"outputProfileId", L"prof"}, {"sourceId", L"src"},
    };
    EXPECT_EQ(references, want);
}

TEST(ShortcutMatching, EntityReferencesWithoutSessionServicesSkipSessionIds)
{
    // Without a parser for session ids the field is passed over silently, while sceneId is still
    // found by its name.
    const ShortcutBindingRecord binding = WithParameters(LR"({"sessionId":"lay|prof","sceneId":"s"})");
    const std::vector<ShortcutEntityReference> want{{"sceneId", L"s"}};
    EXPECT_EQ(ShortcutEntityReferences(binding, ShortcutReferenceServices{}), want);
}

TEST(ShortcutMatching, AnimationNeedsTheCustomEventCommandAndASourceBeforeTheLineFeed)
{
    // In turn: a command that is not the custom event one, an empty source before the line feed,
    // no line feed at all, and a session id whose layout half is empty.
    const auto services = SessionAndSoundServices();
    EXPECT_TRUE(ShortcutEntityReferences(WithParameters(LR"({"animation":"src\nfade"})"), services).empty());
    EXPECT_TRUE(ShortcutEntityReferences(WithParameters(LR"({"animation":"\nfade"})", L"motion.source.customEvent.run"),
                                         services)
                    .empty());
    EXPECT_TRUE(
        ShortcutEntityReferences(WithParameters(LR"({"animation":"src"})", L"motion.source.customEvent.run"), services)
            .empty());
    EXPECT_TRUE(ShortcutEntityReferences(WithParameters(LR"({"sessionId":"|prof"})"), services).empty());
}

TEST(ShortcutMatching, UnreadableParametersHaveNoReferences)
{
    // Broken JSON and JSON that is not an object both give an empty list and no exception, so
    // callers cannot tell them from parameters without references.
    for (const wchar_t* parameters : {L"", L"not json", L"[\"sceneId\"]", L"{\"sceneId\":", L"\"sceneId\""})
    {
        EXPECT_TRUE(ShortcutEntityReferences(WithParameters(parameters)).empty()) << parameters;
    }
    ShortcutBindingRecord surrogate = WithParameters(L"{\"sceneId\":\"x\"}");
    // Index 12 is the x, after the 12 characters {"sceneId":". A lone low surrogate there makes
    // the text impossible to convert, although the JSON around it is well formed.
    surrogate.commandParameters[12] = static_cast<wchar_t>(0xDC00);
    EXPECT_TRUE(ShortcutEntityReferences(surrogate).empty());
}

// ---- Remapping --------------------------------------------------------------------------

std::wstring Remapped(std::wstring parameters, const IdMap& map,
                      const ShortcutReferenceServices& services = ShortcutReferenceServices{},
                      std::wstring commandId = L"scene.switch")
{
    // Works on a binding of its own, so each call starts from the given parameters. An exception
    // from the remap passes through to the test.
    ShortcutBindingRecord binding = WithParameters(std::move(parameters), std::move(commandId));
    RemapShortcutReferences(binding, map, services);
    return binding.commandParameters;
}

TEST(ShortcutMatching, RemapRewritesEntityIdsAndKeepsTheRest)
{
    const std::wstring parameters =
        LR"({ "sceneId" : "old", "ratio": 0.1, "count": -42, "on": true, "off": false, "name": "old",)"
        LR"( "tags": ["a", "b"], "empty": "", "big": 1e300, "tiny": 1.5e-7 })";
    // The object is written anew and not patched: names are sorted, blanks vanish and doubles get
    // 17 significant digits, so 0.1 becomes 0.10000000000000001. The entry called name keeps its
    // old value, because only known reference names are mapped, not equal strings.
    EXPECT_EQ(Remapped(parameters, {{L"old", L"new"}}),
              LR"({"big":1.0000000000000001e+300,"count":-42,"empty":"","name":"old","off":false,"on":true,)"
              LR"("ratio":0.10000000000000001,"sceneId":"new","tags":["a","b"],"tiny":1.4999999999999999e-07})");
    // An id without an entry in the map becomes empty text, so a copied shortcut does not go on
    // pointing at the original scene. The whole number 2.0 is written as 2.
    EXPECT_EQ(Remapped(LR"({"sceneId":"old","whole":2.0})", {}), LR"({"sceneId":"","whole":2})");
}

TEST(ShortcutMatching, RemapEscapesNamesAndValues)
{
    // The mapped id contains a quotation mark and must be escaped on the way out, or it would end
    // the string early and break the object.
    EXPECT_EQ(Remapped(LR"({"q\"uote":"a\\b\n","sceneId":"s"})", {{L"s", L"new\"id"}}),
              LR"({"q\"uote":"a\\b\n","sceneId":"new\"id"})");
}

TEST(ShortcutMatching, RemapReferencedSceneIds)
{
    const IdMap both{{L"s1", L"n1"}, {L"s2", L"n2"}};
    EXPECT_EQ(Remapped(LR"({"referencedSceneIds":["s1","s2"]})", both), LR"({"referencedSceneIds":["n1","n2"]})");
    // The list is all or nothing: s3 has no mapping, so s1 and s2 are dropped as well and no
    // partial selection remains.
    EXPECT_EQ(Remapped(LR"({"referencedSceneIds":["s1","s3","s2"]})", both), LR"({"referencedSceneIds":[]})");
    EXPECT_EQ(Remapped(LR"({"referencedSceneIds":[]})", both), LR"({"referencedSceneIds":[]})");
    // As a string it is no reference at all.
    EXPECT_EQ(Remapped(LR"({"referencedSceneIds":"s1"})", both), LR"({"referencedSceneIds":"s1"})");
}

TEST(ShortcutMatching, RemapCustomEventAnimation)
{
    const IdMap map{{L"src", L"dst"}};
    const std::wstring command = L"motion.source.customEvent.run";
    const ShortcutReferenceServices none;
    EXPECT_EQ(Remapped(LR"({"animation":"src\nfade in"})", map, none, command), LR"({"animation":"dst\nfade in"})");
    // Without a line feed no source can be told apart from the animation's name, so the value is
    // cleared, just as it is for a source missing from the map.
    EXPECT_EQ(Remapped(LR"({"animation":"src"})", map, none, command), LR"({"animation":""})");
    EXPECT_EQ(Remapped(LR"({"animation":"other\nfade"})", map, none, command), LR"({"animation":""})");
    EXPECT_EQ(Remapped(LR"({"animation":"src\nfade"})", map), LR"({"animation":"src\nfade"})")
        << "only the custom event command carries a source in its animation";
}

TEST(ShortcutMatching, RemapSessionIdsAndSoundTargetsThroughTheirAreas)
{
    const IdMap map{{L"lay", L"L2"}, {L"prof", L"P2"}, {L"scene", L"S2"}};
    const auto services = SessionAndSoundServices();
    EXPECT_EQ(Remapped(LR"({"sessionId":"lay|prof"})", map, services), LR"({"sessionId":"L2|P2"})");
    // Both halves need a mapping. The layout is known but other is not, so the whole session id is
    // cleared and no mix of new and old ids appears. Text the parser refuses is cleared too.
    EXPECT_EQ(Remapped(LR"({"sessionId":"lay|other"})", map, services), LR"({"sessionId":""})");
    EXPECT_EQ(Remapped(LR"({"sessionId":"no session"})", map, services), LR"({"sessionId":""})");
    EXPECT_EQ(Remapped(LR"({"targetId":"scene:scene"})", map, services, L"transition.sound.set"),
              LR"({"targetId":"scene:S2"})");
    EXPECT_EQ(Remapped(LR"({"targetId":"scene:gone"})", map, services, L"transition.sound.set"), LR"({"targetId":""})");
    // targetId is a sound target only under a sound command; with scene.switch the same text stays
    // as it is.
    EXPECT_EQ(Remapped(LR"({"targetId":"scene:scene"})", map, services), LR"({"targetId":"scene:scene"})");
}

TEST(ShortcutMatching, RemapLeavesSessionIdsAndSoundTargetsWithoutTheirAreas)
{
    const IdMap map{{L"lay", L"L2"}, {L"prof", L"P2"}};
    // With no callbacks the meaning of these two fields is unknown, so they are kept. That differs
    // from an unmapped id, which is cleared.
    EXPECT_EQ(Remapped(LR"({"sessionId":"lay|prof","targetId":"scene:lay"})", map, ShortcutReferenceServices{},
                       L"transition.sound.set"),
              LR"({"sessionId":"lay|prof","targetId":"scene:lay"})");
}

TEST(ShortcutMatching, InstalledServicesServeTheShortForms)
{
    ShortcutBindingRecord binding = WithParameters(LR"({"sessionId":"lay|prof"})");
    // From here the calls without a services argument use this set. The results are collected
    // first and the set is emptied before any check runs, since other tests in this process use
    // the short forms as well.
    InstallShortcutReferenceServices(SessionAndSoundServices());
    const auto references = ShortcutEntityReferences(binding);
    const bool needsCollection = ShortcutRequiresCollection(L"transition.sound.play");
    RemapShortcutReferences(binding, {{L"lay", L"L2"}, {L"prof", L"P2"}});
    InstallShortcutReferenceServices({});
    EXPECT_EQ(references.size(), 2u);
    EXPECT_TRUE(needsCollection);
    EXPECT_EQ(binding.commandParameters, LR"({"sessionId":"L2|P2"})");
    // The same command gives the opposite answer once the empty set is installed, which shows that
    // nothing of the first set lingers.
    EXPECT_FALSE(ShortcutRequiresCollection(L"transition.sound.play"));
}

TEST(ShortcutMatching, RemapFailuresThrowAndKeepTheParameters)
{
    struct Case
    {
        const wchar_t* parameters;
        const char* message;
    };
    // Remapping refuses the whole object when one value has a type it does not copy, even beside a
    // valid sceneId. A mixed array has its own message under referencedSceneIds, because the fault
    // then lies in a reference and not in an ordinary value.
    const Case cases[] = {
        {L"not json", "Shortcut values could not be copied."},
        {L"[1]", "Shortcut values could not be copied."},
        {LR"({"sceneId":"a","value":null})", "Shortcut values could not be copied."},
        {LR"({"nested":{"sceneId":"a"}})", "Shortcut values could not be copied."},
        {LR"({"numbers":[1,2]})", "Shortcut values could not be copied."},
        {LR"({"referencedSceneIds":["a",1]})", "Shortcut target could not be copied."},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.message);
        ShortcutBindingRecord binding = WithParameters(entry.parameters);
        try
        {
            RemapShortcutReferences(binding, {{L"a", L"b"}}, ShortcutReferenceServices{});
            // Reached only when the remap returns normally, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), entry.message);
        }
        EXPECT_EQ(binding.commandParameters, entry.parameters);
    }
}

TEST(ShortcutMatching, RemapRefusesMappedIdsThatAreNotText)
{
    // Half of a surrogate pair cannot be converted to valid Unicode text, so an id like this from
    // the map must stop the remap before it is written into the parameters.
    const std::wstring broken(1, static_cast<wchar_t>(0xD800));
    ShortcutBindingRecord binding = WithParameters(LR"({"sceneId":"a"})");
    EXPECT_THROW(RemapShortcutReferences(binding, {{L"a", broken}}, ShortcutReferenceServices{}),
                 std::invalid_argument);
    EXPECT_EQ(binding.commandParameters, LR"({"sceneId":"a"})");

    ShortcutBindingRecord sound = WithParameters(LR"({"targetId":"scene:a"})", L"transition.sound.set");
    ShortcutReferenceServices services = SessionAndSoundServices();
    // The callback's result gets the same check as ids from the map, with a message of its own
    // that names the sound target.
    services.remapTransitionSoundTarget = [&](std::wstring_view, const IdMap&) { return broken; };
    try
    {
        RemapShortcutReferences(sound, {{L"a", L"b"}}, services);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Transition sound target could not be copied.");
    }
}

TEST(ShortcutMatching, RemapRefusesAResultTheDocumentReaderWouldRefuse)
{
    // Numbers come back with 17 significant digits, ids come back as long as the map
    // makes them: either can push readable parameters past the reader's limit of
    // 65,536 characters. Such a remap fails before anything is written.
    const auto padded = [](std::size_t length) { return std::wstring(length, L'x'); };
    struct Case
    {
        std::wstring parameters;
        IdMap map;
        bool copied;
    };
    // In the last two rows the frame {"sceneId":""} takes 14 characters, so a mapped id of 65522
    // gives 65536 and one of 65523 is a character too long. In the first two, 0.1 grows by 16
    // characters, which alone carries the second row over the limit.
    const Case cases[] = {
        // {"n":0.10000000000000001,"s":"x..."} is 32 characters plus the padding.
        {LR"({"n":0.1,"s":")" + padded(65504) + LR"("})", {}, true},
        {LR"({"n":0.1,"s":")" + padded(65505) + LR"("})", {}, false},
        {LR"({"sceneId":"a"})", {{L"a", padded(65522)}}, true},
        {LR"({"sceneId":"a"})", {{L"a", padded(65523)}}, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.parameters.size());
        ShortcutBindingRecord binding = WithParameters(entry.parameters);
        std::vector<ShortcutBindingRecord> read;
        // The starting parameters must be readable themselves; only then does a refusal below come
        // from the growth during the remap.
        ASSERT_TRUE(ParseShortcutBindings(SerializeShortcutBindings({binding}), read).Succeeded());
        if (entry.copied)
        {
            RemapShortcutReferences(binding, entry.map, ShortcutReferenceServices{});
            // The accepted rows land exactly on the limit, so a bound that is one too strict would
            // fail here.
            EXPECT_EQ(binding.commandParameters.size(), 65536u);
        }
        else
        {
            try
            {
                RemapShortcutReferences(binding, entry.map, ShortcutReferenceServices{});
                ADD_FAILURE() << "no exception";
            }
            catch (const std::invalid_argument& error)
            {
                EXPECT_STREQ(error.what(), "Shortcut values could not be copied.");
            }
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts, up to some
            // 65,000 characters each, on a failure.
            EXPECT_TRUE(binding.commandParameters == entry.parameters) << "the parameters changed";
        }
        // Whatever the remap left is readable again.
        EXPECT_TRUE(ParseShortcutBindings(SerializeShortcutBindings({binding}), read).Succeeded());
    }
}

} // namespace
