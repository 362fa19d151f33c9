/*
 * Checks when a workspace still refers to a motion template, which settings a template edit drops,
 * and which entries the search for missing files leaves out. IsMotionTemplateReferenced matches
 * either a template id or a package path; WithSetting feeds it one setting at a time, and the
 * unused argument is left empty so that one rule is tested alone. The package path tests create
 * real files and links in a temporary folder, because matching must see through links. The prune
 * rules and the missing-file rule are plain decisions on a single key, where true means that the
 * setting is dropped or the entry left out.
 */
#include "runtime/core/workspace/rules/MotionTemplateReferences.h"

#include "foundation/text/Paths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

namespace fs = std::filesystem;

// The snapshot holds one source with one setting, so a true answer can only come from this key and
// value.
DomainSnapshot WithSetting(std::wstring key, SettingValue value)
{
    DomainSnapshot snapshot;
    SourceDefinitionRecord source;
    source.id = L"src_any";
    // Any source type counts: the rule never looks at it.
    source.source_type_value = 1;
    source.settings.push_back({std::move(key), std::move(value)});
    snapshot.source_definitions.push_back(source);
    return snapshot;
}

// Both the stored value and the id asked for are trimmed and lower-cased before they are compared:
// "  Lower-Third\t" becomes "lower-third" and then matches. The row that pairs \x00C4 with \x00E4
// shows that lower-casing must reach letters beyond ASCII.
TEST(MotionTemplateReferences, IdsMatchTrimmedAndLowerCasedOnBothSides)
{
    const struct
    {
        const wchar_t* key;
        SettingValue value;
        const wchar_t* templateId;
        bool referenced;
    } cases[] = {
        {L"templateId", SettingValue::Text(L"  Lower-Third\t"), L"lower-third", true},
        {L"infoTemplate.id", SettingValue::Text(L"lower-third"), L" LOWER-THIRD ", true},
        {L"templateId", SettingValue::Text(L"\x00C4RGER"), L"\x00E4rger", true},
        {L"templateId", SettingValue::SecretReference(L"lower-third"), L"lower-third", true},
        {L"templateId", SettingValue::Text(L"lower-third-2"), L"lower-third", false},
        {L"templateId", SettingValue::Text(L"lower third"), L"lower-third", false},
        // An empty or blank id matches nothing, not even an empty setting.
        {L"templateId", SettingValue::Text(L""), L"", false},
        {L"templateId", SettingValue::Text(L"  "), L" \t", false},
        // Keys are compared exactly.
        {L"TemplateId", SettingValue::Text(L"lower-third"), L"lower-third", false},
        {L"templateName", SettingValue::Text(L"lower-third"), L"lower-third", false},
        {L"guest.infoTemplate.id", SettingValue::Text(L"lower-third"), L"lower-third", false},
        // Values without a text carry no id.
        {L"templateId", SettingValue::Int64(7), L"7", false},
    };
    for (const auto& c : cases)
    {
        // Each wide character is narrowed to one byte, which keeps the text intact because the
        // keys in this table are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.key, c.key + std::wcslen(c.key)));
        // The empty package path switches the path rule off, so the id rule alone decides.
        EXPECT_EQ(IsMotionTemplateReferenced(WithSetting(c.key, c.value), c.templateId, {}), c.referenced);
    }
}

TEST(MotionTemplateReferences, DynamicMediaTemplatesReferToTheirTemplateId)
{
    DomainSnapshot snapshot;
    DynamicMediaTemplateRecord assignment;
    assignment.id = L"dmt_a";
    assignment.template_id = L" Scoreboard ";
    // The snapshot has no sources at all, so the match can only come from the list of dynamic
    // media templates. The id is trimmed and lower-cased here as well.
    snapshot.dynamic_media_templates.push_back(assignment);
    EXPECT_TRUE(IsMotionTemplateReferenced(snapshot, L"scoreboard", {}));
    EXPECT_FALSE(IsMotionTemplateReferenced(snapshot, L"scoreboard-2", {}));
    EXPECT_FALSE(IsMotionTemplateReferenced(snapshot, L"", {}));
    EXPECT_FALSE(IsMotionTemplateReferenced(DomainSnapshot{}, L"scoreboard", {}));
}

TEST(MotionTemplateReferences, PackagePathsMatchTheSameFile)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path package = folder.Path() / "lower-third.orvexmotion";
    // The temporary stream closes the file at the end of the statement. The file therefore exists
    // with its content before the links are made, and a hard link needs an existing target.
    std::ofstream(package) << "template";
    fs::create_hard_link(package, folder.Path() / "linked.orvexmotion");
    fs::create_symlink(package, folder.Path() / "symbolic.orvexmotion");
    // This file has the same content as the package, so the row that uses it proves that files are
    // matched by identity and not by content.
    std::ofstream(folder.Path() / "other.orvexmotion") << "template";
    // Neither the folder "gone" nor the file exists. On POSIX systems a path through "gone/.."
    // cannot be opened either, so the "dot steps" row needs the steps resolved in the text of the
    // path, not just by the file system.
    const fs::path missing = folder.Path() / "gone" / "missing.orvexmotion";
    const auto text = [](const fs::path& path) { return Paths::ToWideText(path); };
    const struct
    {
        const char* name;
        const wchar_t* key;
        std::wstring setting;
        fs::path packagePath;
        bool referenced;
    } cases[] = {
        {"same path", L"templatePackagePath", text(package), package, true},
        {"hard link", L"infoTemplate.packagePath", text(folder.Path() / "linked.orvexmotion"), package, true},
        {"symbolic link", L"templatePackagePath", text(folder.Path() / "symbolic.orvexmotion"), package, true},
        {"dot steps", L"templatePackagePath", text(folder.Path() / "gone" / ".." / "lower-third.orvexmotion"), package,
         true},
        // Files that do not exist still match by their canonical form.
        {"missing, same form", L"templatePackagePath", text(folder.Path() / "gone" / "." / "missing.orvexmotion"),
         missing, true},
        {"another file", L"templatePackagePath", text(folder.Path() / "other.orvexmotion"), package, false},
        {"empty setting", L"templatePackagePath", L"", package, false},
        {"empty package path", L"templatePackagePath", text(package), fs::path(), false},
        // A path under an id key is an id, not a path.
        {"path under an id key", L"templateId", text(package), package, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The empty template id matches nothing, so the result depends on the package path alone.
        EXPECT_EQ(IsMotionTemplateReferenced(WithSetting(c.key, SettingValue::Text(c.setting)), L"", c.packagePath),
                  c.referenced);
    }
}

TEST(MotionTemplateReferences, APackagePathThatIsNoTextIsReportedToTheCaller)
{
    // 0xD800 is a lone surrogate, which no valid Unicode text contains, so the setting cannot be
    // turned into a path. The exception must reach the caller instead of being counted as "not
    // referenced".
    const std::wstring broken(1, static_cast<wchar_t>(0xD800));
    EXPECT_THROW(IsMotionTemplateReferenced(WithSetting(L"templatePackagePath", SettingValue::Text(broken)), L"",
                                            "/tmp/any.orvexmotion"),
                 std::invalid_argument);
    // Under an id key the same text is just an id that does not match.
    EXPECT_FALSE(IsMotionTemplateReferenced(WithSetting(L"templateId", SettingValue::Text(broken)), L"x", {}));
}


// The prune tests vary the key only, so one fixed value serves them all.
SourceSettingRecord Setting(const wchar_t* key)
{
    return {key, SettingValue::Text(L"v")};
}

TEST(MotionTemplatePruneRules, APlatformChatTemplateChangeDropsOnlyTheBindingsAndOverridesItLeftOut)
{
    // Kept keys are matched whole: "dataBinding.field.name.path" survives while
    // "dataBinding.field.user.path" goes. Otherwise the prefix decides, and the bare prefix
    // "dataBinding.field." is already enough to be dropped.
    const TemplateSettingKeys keep = {L"dataBinding.field.name.path", L"templateOverride.element.3.color"};
    const struct
    {
        const wchar_t* key;
        bool removed;
    } cases[] = {
        {L"dataBinding.field.user.path", true},
        {L"dataBinding.field.", true},
        {L"templateOverride.element.1.text", true},
        {L"templateOverride.effect.0.opacity", true},
        // Carried by the edit.
        {L"dataBinding.field.name.path", false},
        {L"templateOverride.element.3.color", false},
        // The prefix's words without its final point, another case, or another family.
        {L"dataBinding.field", false},
        {L"dataBinding.fieldName", false},
        {L"DataBinding.field.user.path", false},
        {L"customEvents.0.name", false},
        {L"widget.elementVisibility", false},
        {L"", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PruneReplacedPlatformChatTemplateSettings(Setting(c.key), keep), c.removed) << c.key;
    }
}

TEST(MotionTemplatePruneRules, AWidgetEditDropsWhatItRecountsOrWhatTheReplacedTemplateOwned)
{
    const TemplateSettingKeys keep = {L"customEvents.0.name"};
    // The flags are set by position. The second one alone drops custom event keys and the fourth
    // one alone drops effect overrides. The visibility key and the element overrides are dropped
    // when all four are set, and stay under either of the two narrower sets.
    const WidgetTemplatePrune replaced{true, true, true, true};
    const WidgetTemplatePrune eventsOnly{false, true, false, false};
    const WidgetTemplatePrune effectsOnly{false, false, false, true};
    const struct
    {
        const wchar_t* key;
        bool whenReplaced;
        bool whenEventsRecounted;
        bool whenEffectsRecounted;
    } cases[] = {
        {L"widget.elementVisibility", true, false, false},
        {L"widget.elementVisibilityExtra", false, false, false},
        {L"customEvents.1.name", true, true, false},
        {L"customEvents.0.name", false, false, false},
        {L"templateOverride.element.2.text", true, false, false},
        {L"templateOverride.effect.0.blur", true, false, true},
        {L"templateId", false, false, false},
        {L"", false, false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PruneWidgetTemplateSettings(Setting(c.key), keep, replaced), c.whenReplaced) << c.key;
        EXPECT_EQ(PruneWidgetTemplateSettings(Setting(c.key), keep, eventsOnly), c.whenEventsRecounted) << c.key;
        EXPECT_EQ(PruneWidgetTemplateSettings(Setting(c.key), keep, effectsOnly), c.whenEffectsRecounted) << c.key;
        // With no flag set nothing may be dropped, not even "customEvents.1.name", which is
        // missing from the kept keys.
        EXPECT_FALSE(PruneWidgetTemplateSettings(Setting(c.key), keep, {})) << c.key;
    }
}

TEST(MotionTemplatePruneRules, TheMissingFileSearchLeavesOutOnlyASourcesTemplateReferences)
{
    const struct
    {
        const wchar_t* key;
        // A template key is left out only when this is empty. With a filter node named, the same
        // key "templatePackagePath" stays in the search.
        const wchar_t* filterNode;
        bool leftOut;
    } cases[] = {
        {L"templatePackagePath", L"", true},     {L"infoTemplate.packagePath", L"", true},
        {L"templateId", L"", true},              {L"infoTemplate.id", L"", true},
        {L"templatePackagePath", L"node", false}, {L"contentPath", L"", false},
        {L"TemplatePackagePath", L"", false},    {L"templatePackagePath.", L"", false},
    };
    for (const auto& c : cases)
    {
        MissingSourceFileRecord entry;
        entry.path_key = c.key;
        // The path is the same in each row, so the answer can only follow the key and the filter
        // node.
        entry.path = "/gone/file";
        entry.filter_node_id = c.filterNode;
        EXPECT_EQ(IsMissingTemplateReference(entry), c.leftOut) << c.key << " " << c.filterNode;
    }
}

} // namespace
} // namespace Orvex::Native::Core
