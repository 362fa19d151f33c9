// A motion template source's data edited as one document over a session with its core,
// source provider and motion areas: the source, template and data mode the editor was
// opened for, the document judged against the installed template's fields, local values
// merged and manual tables replaced, and a change made meanwhile that makes the edit fail.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Motion = Orvex::Native::Motion;
namespace Providers = Orvex::Native::Runtime::Providers;

namespace
{

// Sends JSON edits to EditMotionSourceData and compares the settings stored afterwards, the
// message and the number of committed changes. An edit passes several gates in turn: the source
// must be the one the editor opened, the document must be well formed, the installed template must
// know its fields, and the provider must accept the new settings before the core stores them. The
// fixture puts its own provider at the last gate and shares its state with the tests, so they can
// see what it was shown or change the source at that moment. One local and one manual source, each
// with a copy of its first settings, serve as the starting point.
const std::wstring kChanged = L"The source, template or data mode has changed. Open it again.";
// Both refusals carry the code InvalidArgument, so the tests tell a changed source from a bad
// document by the message alone.
const std::wstring kInvalid = L"Choose valid template fields and manual data rows.";

Core::SourceSettingRecord Text(const std::wstring& key, const std::wstring& text)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = text;
    return setting;
}

// The kind is set along with the value: a "templateId" stored this way does not count as a
// template choice, as one of the cases below checks.
Core::SourceSettingRecord Integer(const std::wstring& key, std::int64_t value)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Int64;
    setting.value.int64Value = value;
    return setting;
}

// Motion template sources have no provider of their own in this build: this one judges
// their settings, remembers what it was shown and can run a step while it judges.
struct JudgeState
{
    // ValidateSettings holds it while it records the settings and takes the step out; tests lock
    // it to read the record.
    std::mutex mutex;
    std::vector<Providers::SourceProviderSettings> judged;
    // Runs at most once, because the judge empties it before calling it.
    std::function<void()> whileJudging;
};

// The session's catalog owns the judge, while the state is shared with the fixture, so a test can
// still read and steer it. ValidateSettings is const and may change the state because it only
// holds a pointer to it.
class MotionTemplateJudge final : public Providers::ISourceProviderFactory
{
public:
    explicit MotionTemplateJudge(std::shared_ptr<JudgeState> state) : state_(std::move(state)) {}

    Providers::SourceProviderCatalogEntry DescribeProvider() const override
    {
        Providers::SourceProviderCatalogEntry entry;
        // The key under which the session's own provider was removed, so this one takes its place.
        entry.providerKey = L"MotionTemplate";
        entry.sourceTypeValue = static_cast<std::uint32_t>(Core::SourceType::MotionTemplate);
        entry.capabilities = 1;
        return entry;
    }
    Providers::SourceProviderResult
    ValidateSettings(const Providers::SourceProviderCreateContext& context) const override
    {
        // Taken out under the lock and run after it is released. The step writes to the core, and
        // if that led back to this method, a lock still held would block its own thread, since
        // std::mutex is not recursive.
        std::function<void()> step;
        {
            std::lock_guard lock(state_->mutex);
            state_->judged.push_back(context.settings);
            step = std::move(state_->whileJudging);
            // A moved-from std::function has an unspecified state, so it is emptied explicitly to
            // keep the step from running twice.
            state_->whileJudging = nullptr;
        }
        if (step)
        {
            step();
        }
        // A default result counts as acceptance; the edits that succeed below pass through here.
        return {};
    }
    std::unique_ptr<Providers::ISourceProviderInstance>
    CreateProvider(const Providers::SourceProviderCreateContext&) override
    {
        // Only the judging of settings matters here, so no instance is offered.
        return nullptr;
    }

private:
    std::shared_ptr<JudgeState> state_;
};

// The template "lower-third" with the fields "title" and "subtitle" (and one without a
// key, which the descriptor names "Field"), installed in the session's template library.
void InstallLowerThird()
{
    Motion::MotionTemplateDocumentSnapshot document = Orvex::Tests::LayerDocument();
    // The key doubles as the field's name. Documents address a field by this key, not by its id
    // such as "f-title".
    const auto field = [](const wchar_t* id, const wchar_t* key, std::uint32_t order)
    {
        Motion::MotionTemplateDocumentDataFieldRecord record;
        record.Id = id;
        record.Key = key;
        record.Name = key;
        record.Kind = L"text";
        record.Order = order;
        return record;
    };
    // The template order is title, then subtitle. It differs from the alphabetical order, which
    // lets the manual table test tell the two apart.
    document.DataFields = {field(L"f-title", L"title", 0), field(L"f-subtitle", L"subtitle", 1)};
    // The library root follows the environment, so the fixture must have redirected it before this
    // runs.
    const std::filesystem::path folder = *Motion::MotionTemplateLibraryRoot() / L"Motion Graphic";
    std::filesystem::create_directories(folder);
    document.Title = L"Lower Third";
    // This ASSERT leaves only this function; the calling constructor carries on with the failure
    // recorded.
    ASSERT_FALSE(Motion::Packages::WriteDocumentPackage(folder / L"Lower Third.orvextemplet", document, L"Lower Third",
                                                        L"lower-third", Orvex::Tests::FakePreview())
                     .Failed());
}

class MotionSourceDataEdit : public testing::Test
{
protected:
    // The order matters: environment, session, collection, judge, template, catalog refresh and
    // only then the sources. The copies for comparison are read last, when the core has added its
    // own settings to both sources.
    MotionSourceDataEdit()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendGraphicsSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendMotionSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        EXPECT_TRUE(CountCommittedStateChanges(*session_, stateChanges_));
        EXPECT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, nullptr);
        EXPECT_NE(session_->SourceProviders(), nullptr);
        if (session_->SourceProviders() != nullptr)
        {
            // The judge stands in for the motion template provider the session registered.
            EXPECT_TRUE(session_->SourceProviders()->UnregisterProvider(L"MotionTemplate").Succeeded());
            // Registered after the session's own provider has been removed, since both use the
            // same key. The judge gets a second owner of the shared state, next to the fixture.
            EXPECT_TRUE(session_->SourceProviders()
                            ->RegisterProvider(std::make_shared<MotionTemplateJudge>(judge_))
                            .Succeeded());
        }
        EXPECT_NE(session_->MotionSession(), nullptr);
        InstallLowerThird();
        if (session_->MotionSession() != nullptr)
        {
            // The package was written after the session was built, so the catalog must be read
            // again before an edit can find the template.
            EXPECT_FALSE(session_->MotionSession()->RefreshTemplateCatalog().Failed());
        }
        // The source has no "dataSource.mode", and local edits of it are accepted, so a missing
        // mode counts as local. Each local value is stored under "field." and the field's key.
        local_ = Add(L"Local lower third", {Text(L"templateId", L"lower-third"), Text(L"field.title", L"Old title"),
                                            Text(L"field.subtitle", L"Old subtitle"), Text(L"look", L"bold")});
        manual_ = Add(L"Manual lower third", ManualTable());
        localBefore_ = Values(local_);
        manualBefore_ = Values(manual_);
        // Drops what the setup itself caused, so that the numbers in the tests count from zero.
        stateChanges_ = 0;
    }

    // Rows "first" and "second" (selected) of the template, and a setting of its own.
    static std::vector<Core::SourceSettingRecord> ManualTable()
    {
        // The selected row is counted from 0, so 1 means "second". Each row states how many fields
        // it has and numbers them from 0; here a row stores only the title, although the template
        // also has a subtitle.
        return {Text(L"templateId", L"lower-third"),
                Text(L"dataSource.mode", L"manual"),
                Text(L"look", L"bold"),
                Integer(L"manualData.count", 2),
                Integer(L"manualData.selectedRow", 1),
                Text(L"manualData.0.id", L"first"),
                Integer(L"manualData.0.field.count", 1),
                Text(L"manualData.0.field.0.key", L"title"),
                Text(L"manualData.0.field.0.value", L"First title"),
                Text(L"manualData.1.id", L"second"),
                Integer(L"manualData.1.field.count", 1),
                Text(L"manualData.1.field.0.key", L"title"),
                Text(L"manualData.1.field.0.value", L"Second title")};
    }

    // Goes straight to the core and returns the id of the new source. No provider is asked on this
    // path, so the judge's record stays empty until an edit reaches it.
    std::wstring Add(const std::wstring& name, const std::vector<Core::SourceSettingRecord>& settings,
                     const wchar_t* type = L"MotionTemplate")
    {
        Core::SourceDefinitionRecord source;
        const Core::CoreResult created = session_->CoreSession()->CreateSourceDefinition(type, name, settings, source);
        EXPECT_TRUE(created.Succeeded()) << std::string(created.message.begin(), created.message.end());
        return source.id;
    }

    // The stored settings by key (the core keeps them sorted and adds its own), integers
    // written as "int:" and the number.
    std::map<std::wstring, std::wstring> Values(const std::wstring& sourceId)
    {
        std::map<std::wstring, std::wstring> values;
        for (const Core::SourceSettingRecord& setting : Stored(sourceId))
        {
            // The prefix keeps the integer 2 apart from the text "2", so a value stored with the
            // wrong kind shows up as a difference.
            values[setting.key] = setting.value.kind == Core::SettingValueKind::Int64
                                      ? L"int:" + std::to_wstring(setting.value.int64Value)
                                      : setting.value.textValue;
        }
        return values;
    }

    // Only the manual table's entries.
    std::map<std::wstring, std::wstring> Table(const std::wstring& sourceId)
    {
        std::map<std::wstring, std::wstring> values = Values(sourceId);
        // The dot belongs to the prefix, so only keys below "manualData" are kept.
        std::erase_if(values, [](const auto& entry) { return !entry.first.starts_with(L"manualData."); });
        return values;
    }

    std::vector<Core::SourceSettingRecord> Stored(const std::wstring& sourceId)
    {
        // The snapshot has to stay alive while the source pointer is used, because the pointer
        // leads into it. The settings are returned as a copy, and an unknown source gives an empty
        // list.
        const std::shared_ptr<const Core::DomainSnapshot> domain = session_->CoreSession()->AcquireDomainState();
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*domain, sourceId);
        return source == nullptr ? std::vector<Core::SourceSettingRecord>{} : source->settings;
    }

    // Passes the fixture's collection in each call; the cases that need another collection call
    // the session directly.
    Outcome Edit(const std::wstring& sourceId, bool manual, const std::wstring& json,
                 const std::wstring& templateId = L"lower-third")
    {
        return Take(session_->EditMotionSourceData(sourceId, collectionId_, templateId, manual, json));
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::atomic<int> stateChanges_{0};
    // Initialised with the member, so it is ready when the constructor body hands it to the judge.
    std::shared_ptr<JudgeState> judge_ = std::make_shared<JudgeState>();
    // Declared after the judge's state and the change counter, and so destroyed before them.
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring local_;
    std::wstring manual_;
    std::map<std::wstring, std::wstring> localBefore_;
    std::map<std::wstring, std::wstring> manualBefore_;
};

// The result points into the list passed in, or is null when no setting has the key. With a
// temporary list, as in the calls below, it may be used only within the same expression.
const Core::SourceSettingRecord* Find(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& key)
{
    for (const Core::SourceSettingRecord& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

TEST_F(MotionSourceDataEdit, ALocalEditMergesTheNamedFieldsAndKeepsTheOthers)
{
    const Outcome edited =
        Edit(local_, false, L"{\"sourceId\":\"" + local_ + L"\",\"cells\":{\"title\":\"New title\"}}");
    ASSERT_EQ(edited.code, 0u) << std::string(edited.message.begin(), edited.message.end());
    // The whole stored map is compared with the first one plus a single change, so a lost
    // subtitle, "look" or setting of the core's own would fail.
    std::map<std::wstring, std::wstring> expected = localBefore_;
    expected[L"field.title"] = L"New title";
    EXPECT_EQ(Values(local_), expected);
    EXPECT_EQ(stateChanges_.load(), 1);
    {
        // The provider judged the merged list.
        std::lock_guard lock(judge_->mutex);
        // One edit, one judgement: the sources added by the fixture were not shown to the
        // provider.
        ASSERT_EQ(judge_->judged.size(), 1u);
        std::map<std::wstring, std::wstring> judged;
        for (const Providers::SourceProviderSetting& setting : judge_->judged[0])
        {
            judged[setting.key] = setting.textValue;
        }
        EXPECT_EQ(judged[L"field.title"], L"New title");
        // The document did not mention the subtitle, so the provider is given the complete list
        // and not just the edited values.
        EXPECT_EQ(judged[L"field.subtitle"], L"Old subtitle");
    }

    // Without "sourceId" and with any template id, a data mode of "local" too.
    const Outcome again = Edit(local_, false, LR"({"cells":{"subtitle":"New subtitle"}})", L"");
    ASSERT_EQ(again.code, 0u) << std::string(again.message.begin(), again.message.end());
    EXPECT_EQ(Find(Stored(local_), L"field.subtitle")->value.textValue, L"New subtitle");
    // The title from the first edit survives the second, which names only the subtitle.
    EXPECT_EQ(Find(Stored(local_), L"field.title")->value.textValue, L"New title");
    const std::wstring explicitLocal =
        Add(L"Explicit", {Text(L"templateId", L"lower-third"), Text(L"dataSource.mode", L"local")});
    EXPECT_EQ(Edit(explicitLocal, false, LR"({"cells":{"title":"T"}})").code, 0u);
    // Three edits succeeded. Adding the "Explicit" source between them goes directly to the core
    // and does not count.
    EXPECT_EQ(stateChanges_.load(), 3);
}

TEST_F(MotionSourceDataEdit, ASourceThatIsNoLongerWhatTheEditorOpenedIsRefusedAsChanged)
{
    // It has an installed template id, so its type is the only thing that can refuse it.
    const std::wstring solid = Add(L"Backdrop", {Text(L"templateId", L"lower-third")}, L"Solid");
    const std::wstring untemplated = Add(L"No template", {Text(L"field.title", L"x")});
    const std::wstring notTextTemplate = Add(L"Number template", {Integer(L"templateId", 3)});
    const std::wstring uninstalled = Add(L"Uninstalled", {Text(L"templateId", L"gone-template")});
    // The mode is compared with its case: "Local" is not "local".
    const std::wstring upperMode =
        Add(L"Upper mode", {Text(L"templateId", L"lower-third"), Text(L"dataSource.mode", L"Local")});
    struct Case
    {
        const char* name;
        std::wstring sourceId;
        std::wstring collectionId;
        std::wstring templateId;
        bool manual;
        std::wstring json;
    };
    // Both documents suit the template, so a refusal has to come from the source, the collection,
    // the template or the mode.
    const std::wstring cells = LR"({"cells":{"title":"T"}})";
    const std::wstring rows = LR"({"rowIds":["a"],"cellsByRow":{"a":{}}})";
    // An empty template id leaves that check open, so most cases pass it in order to fail for the
    // reason they name and no other.
    const std::vector<Case> cases = {
        {"no collection id", local_, L"", L"", false, cells},
        {"another collection", local_, L"another-collection", L"", false, cells},
        {"a source that is gone", L"missing-source", collectionId_, L"", false, cells},
        {"a source of another type", solid, collectionId_, L"", false, cells},
        {"a source without a template", untemplated, collectionId_, L"", false, cells},
        {"a template id that is not text", notTextTemplate, collectionId_, L"", false, cells},
        {"another template", local_, collectionId_, L"other-template", false, cells},
        {"a template in other case", local_, collectionId_, L"Lower-Third", false, cells},
        {"a local edit of a manual source", manual_, collectionId_, L"", false, cells},
        {"a manual edit of a local source", local_, collectionId_, L"", true, rows},
        {"a data mode in capitals", upperMode, collectionId_, L"", false, cells},
        {"a template that is not installed", uninstalled, collectionId_, L"", false, cells},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Called without the Edit helper, which would put the fixture's collection in place of the
        // one under test.
        const Outcome outcome = Take(
            session_->EditMotionSourceData(test.sourceId, test.collectionId, test.templateId, test.manual, test.json));
        EXPECT_EQ(outcome.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
        EXPECT_EQ(outcome.message, kChanged);
    }
    EXPECT_EQ(Values(local_), localBefore_);
    EXPECT_EQ(Values(manual_), manualBefore_);
    // Still zero although several sources were added above, since those went to the core directly.
    EXPECT_EQ(stateChanges_.load(), 0);

    // The document is judged before the template is looked up.
    EXPECT_EQ(Edit(uninstalled, false, LR"({"cells":{},"rowIds":[]})", L"").message, kInvalid);

    // The editor's collection is no longer the active one. The source is judged before the
    // document, so a document that is not acceptable either still reads as changed.
    ASSERT_TRUE(session_
                    ->CreateCoreCollection(L"Other", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                           false, L"", L"", true, false, 0)
                    .Succeeded());
    std::wstring otherId;
    // Two collections exist now, so the one that is not the fixture's must be the new one.
    for (const Core::CollectionRecord& collection : session_->CoreSession()->AcquireDomainState()->collections)
    {
        if (collection.id != collectionId_)
        {
            otherId = collection.id;
        }
    }
    // Fatal, because the steps below need a collection to switch to.
    ASSERT_FALSE(otherId.empty());
    ASSERT_TRUE(session_->SetActiveCoreCollection(otherId, false).Succeeded());
    // On its own this document is refused as invalid, as the next test shows. Reading "changed"
    // here therefore proves that the source is looked at first.
    const std::wstring emptyCells = LR"({"cells":{}})";
    const Outcome inactive = Edit(local_, false, emptyCells);
    EXPECT_EQ(inactive.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(inactive.message, kChanged);
    EXPECT_EQ(Values(local_), localBefore_);

    // A source of another collection, edited as if it were one of the active collection.
    const std::wstring elsewhere = Add(L"Elsewhere", {Text(L"templateId", L"lower-third")});
    // The source was added while "Other" was active. After switching back, the collection passed
    // by Edit is the active one, and only the source lies outside it.
    ASSERT_TRUE(session_->SetActiveCoreCollection(collectionId_, false).Succeeded());
    const std::map<std::wstring, std::wstring> elsewhereBefore = Values(elsewhere);
    const Outcome foreign = Edit(elsewhere, false, emptyCells);
    EXPECT_EQ(foreign.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(foreign.message, kChanged);
    EXPECT_EQ(Values(elsewhere), elsewhereBefore);
}

TEST_F(MotionSourceDataEdit, ADocumentTheTemplateDoesNotTakeIsRefusedAsInvalid)
{
    struct Case
    {
        const char* name;
        bool manual;
        std::wstring json;
    };
    // Each document is wrong in one respect. In the last case there is one row, so 0 is the only
    // index in range and 1 lies just past it.
    const std::vector<Case> cases = {
        {"not JSON", false, L"{\"cells\":"},
        {"an array", false, L"[]"},
        {"no cells", false, L"{}"},
        {"empty cells", false, LR"({"cells":{}})"},
        {"another source's id", false, LR"({"sourceId":"another-source","cells":{"title":"T"}})"},
        {"a key that is no field of the template", false, LR"({"cells":{"caption":"T"}})"},
        {"the name the descriptor gives a field without key", false, LR"({"cells":{"Field":"T"}})"},
        {"a number for a value", false, LR"({"cells":{"title":3}})"},
        {"a manual member in a local edit", false, LR"({"cells":{"title":"T"},"rowIds":[]})"},
        {"a row cell of no field", true, LR"({"rowIds":["a"],"cellsByRow":{"a":{"caption":"T"}}})"},
        {"a selection past the rows", true, LR"({"rowIds":["a"],"cellsByRow":{"a":{}},"selectedIndex":1})"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The source is chosen to suit the mode, so the mode check passes and the document alone
        // can be at fault.
        const Outcome outcome = Edit(test.manual ? manual_ : local_, test.manual, test.json);
        EXPECT_EQ(outcome.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
        EXPECT_EQ(outcome.message, kInvalid);
    }
    EXPECT_EQ(Values(local_), localBefore_);
    EXPECT_EQ(Values(manual_), manualBefore_);
    EXPECT_EQ(stateChanges_.load(), 0);
    std::lock_guard lock(judge_->mutex);
    // None of these documents got as far as the provider.
    EXPECT_TRUE(judge_->judged.empty());
}

TEST_F(MotionSourceDataEdit, AManualEditReplacesTheTableWithEveryTemplateFieldInByteOrder)
{
    // "second" was selected and moves to index 0; "third" leaves its fields empty.
    const Outcome edited = Edit(manual_, true,
                                LR"({"rowIds":["second","third"],"cellsByRow":{"third":{},)"
                                LR"("second":{"title":"Second again","subtitle":"Sub"}}})");
    ASSERT_EQ(edited.code, 0u) << std::string(edited.message.begin(), edited.message.end());
    // Rows follow "rowIds", not the order inside "cellsByRow", where "third" comes first. Fields
    // are sorted by key, so "subtitle" precedes "title" although the template has them the other
    // way round. A field without a cell is written as empty text, so each row has a field count of
    // 2. The document names no selection; the old one follows the row "second" from index 1 to 0.
    const std::map<std::wstring, std::wstring> expected = {{L"manualData.count", L"int:2"},
                                                           {L"manualData.selectedRow", L"int:0"},
                                                           {L"manualData.0.id", L"second"},
                                                           {L"manualData.0.field.count", L"int:2"},
                                                           {L"manualData.0.field.0.key", L"subtitle"},
                                                           {L"manualData.0.field.0.value", L"Sub"},
                                                           {L"manualData.0.field.1.key", L"title"},
                                                           {L"manualData.0.field.1.value", L"Second again"},
                                                           {L"manualData.1.id", L"third"},
                                                           {L"manualData.1.field.count", L"int:2"},
                                                           {L"manualData.1.field.0.key", L"subtitle"},
                                                           {L"manualData.1.field.0.value", L""},
                                                           {L"manualData.1.field.1.key", L"title"},
                                                           {L"manualData.1.field.1.value", L""}};
    // The whole table is compared, so an entry left over from the old rows would fail too.
    EXPECT_EQ(Table(manual_), expected);
    // What is not part of the table stays as it was.
    std::map<std::wstring, std::wstring> rest = Values(manual_);
    std::erase_if(rest, [](const auto& entry) { return entry.first.starts_with(L"manualData."); });
    std::map<std::wstring, std::wstring> restBefore = manualBefore_;
    std::erase_if(restBefore, [](const auto& entry) { return entry.first.starts_with(L"manualData."); });
    EXPECT_EQ(rest, restBefore);
    EXPECT_EQ(stateChanges_.load(), 1);

    // No rows: the table is gone, nothing is selected.
    ASSERT_EQ(Edit(manual_, true, LR"({"rowIds":[],"cellsByRow":{}})").code, 0u);
    // Count and selection remain as settings even without rows; -1 stands for no selection.
    EXPECT_EQ(Table(manual_), (std::map<std::wstring, std::wstring>{{L"manualData.count", L"int:0"},
                                                                    {L"manualData.selectedRow", L"int:-1"}}));
    EXPECT_EQ(stateChanges_.load(), 2);
}

// A change stored while the edit is judged is not overwritten: the core finds the stored
// settings are no longer those the edit started from, for merged local values and for a
// replaced manual table alike.
TEST_F(MotionSourceDataEdit, AChangeMadeMeanwhileMakesTheEditFail)
{
    struct Case
    {
        const char* name;
        std::wstring sourceId;
        bool manual;
        std::wstring json;
        // Replaces all of the source's settings while the edit is being judged. The template and
        // the mode stay as they were, so only the values differ from those the edit started with.
        std::vector<Core::SourceSettingRecord> meanwhile;
    };
    const std::vector<Case> cases = {
        {"local",
         local_,
         false,
         LR"({"cells":{"title":"Mine"}})",
         {Text(L"templateId", L"lower-third"), Text(L"field.title", L"Meanwhile")}},
        {"manual",
         manual_,
         true,
         LR"({"rowIds":["mine"],"cellsByRow":{"mine":{}}})",
         {Text(L"templateId", L"lower-third"), Text(L"dataSource.mode", L"manual"), Integer(L"manualData.count", 1),
          Text(L"manualData.0.id", L"Meanwhile")}},
    };
    Core::CoreSession* core = session_->CoreSession();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::map<std::wstring, std::wstring> afterMeanwhile;
        // Armed before the edit and run inside it, so the captured references are still valid. The
        // judge empties the step, and the next case sets its own.
        judge_->whileJudging = [this, core, &test, &afterMeanwhile]
        {
            // Writes to the core directly, so this change does not pass the judge.
            EXPECT_TRUE(
                core->SetSourceDefinitionSettings(test.sourceId, test.meanwhile, nullptr, false, L"").Succeeded());
            // Read right after the write, as the state that must survive the edit.
            afterMeanwhile = Values(test.sourceId);
        };
        const Outcome edited = Edit(test.sourceId, test.manual, test.json);
        EXPECT_EQ(edited.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
        EXPECT_EQ(edited.message, L"Source settings changed. Try the action again.");
        // Proves that the step ran; an edit refused before reaching the judge would leave the map
        // empty.
        EXPECT_FALSE(afterMeanwhile.empty());
        // For the local source the title went from "Old title" to "Meanwhile" during the edit, so
        // "Mine" must not appear, neither merged in nor written over it.
        EXPECT_EQ(Values(test.sourceId), afterMeanwhile);
    }
}

TEST_F(MotionSourceDataEdit, WithoutAMotionSessionEveryEditIsRefusedAsChanged)
{
    // The source, the collection and the document are all in order here, so the lack of the motion
    // session, through which installed templates are found, is the only cause left.
    session_->ResetMotionSession();
    const Outcome outcome = Edit(local_, false, LR"({"cells":{"title":"T"}})");
    EXPECT_EQ(outcome.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    // There is no message of its own for this state; it reads like a template that is not
    // installed.
    EXPECT_EQ(outcome.message, kChanged);
    EXPECT_EQ(Values(local_), localBefore_);
    EXPECT_EQ(stateChanges_.load(), 0);
}

} // namespace
