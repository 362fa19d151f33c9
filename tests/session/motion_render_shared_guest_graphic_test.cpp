// The shared guest info graphic of a running session: the snapshot of the saved
// "guest.infoTemplate." settings published at start-up, and previews of unsaved ones.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/media/providers/SourceProviderGuestInfoTemplateSettings.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
using Snapshot = Providers::SourceProviderGuestInfoTemplateSettingsSnapshot;

// Drives a whole ApplicationSession through publishing, previewing and rebuilding the guest
// graphic, and reads every result back through SharedGuestInfoGraphic(). The fixture completes the
// initial setup, so one collection is active, and Preview() sends that collection's id along.
// Snapshots are compared as shared pointers: equality means that the very same object is still
// published, not just one with equal contents. A preview is started by an id with settings and
// ended by the same id with an empty list. The tests that change a setting call
// RefreshSharedGuestInfoGraphic() before they look at the saved snapshot.
constexpr std::wstring_view kInvalidJob = L"Choose a valid target and options for this workspace command.";

// Makes a text setting only; the numeric placement settings further down are built by hand with
// SettingValue::Double. Both strings are taken by value and moved on, so literals and temporaries
// can be passed directly.
Core::SettingSnapshot Text(std::wstring key, std::wstring value)
{
    Core::SettingSnapshot setting;
    setting.key = std::move(key);
    setting.value = Core::SettingValue::Text(std::move(value));
    return setting;
}

// Members are destroyed in reverse order of declaration, so folder_ has to stay first: the
// environment and the session both refer to paths inside it.
class MotionRenderSharedGuestInfoGraphic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the session is built, so that a lookup of the user data directory
        // during construction lands in the temporary folder and not in the real home directory.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        // The rows are added before the tables are moved into the session; after the move the
        // local variable must not be relied on.
        AppendMotionSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        // Fatal on purpose: the setup below dereferences CoreSession(), and GoogleTest skips the
        // test body when SetUp() fails fatally.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->MotionSession(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        // Without a completed setup there might be no collection, and front() on an empty list is
        // undefined behaviour.
        ASSERT_TRUE(session_->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // The record passed in carries only a name, so the id is read back from the domain state.
        collectionId_ = session_->CoreSession()->AcquireDomainState()->collections.front().id;
    }
    void TearDown() override
    {
        // The session is shut down and released here, while the folder, the environment and the
        // capture still exist.
        session_->BeginDestroy();
        session_.reset();
    }

    // Fills in the id of the first collection. Tests that need a different or empty collection id
    // call the session directly.
    RuntimeResult Preview(const std::wstring& id, const std::vector<Core::SettingSnapshot>& settings)
    {
        return session_->PreviewSharedGuestInfoGraphic(id, collectionId_, settings);
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
};

// Takes one saved snapshot through two previews and back. The pointer in saved is kept from the
// start, so that the last step can recognise the same object again.
TEST_F(MotionRenderSharedGuestInfoGraphic, TheSavedSettingsArePublishedAndPreviewsComeAndGo)
{
    // "Role" differs from "Title", the headline binding found when nothing is stored. Seeing
    // "Role" in a preview therefore proves that it came from the stored settings.
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(L"guest.infoTemplate.binding.headline", Core::SettingValue::Text(L"Role"))
                    .Succeeded());
    session_->RefreshSharedGuestInfoGraphic();
    const std::shared_ptr<const Snapshot> saved = session_->SharedGuestInfoGraphic();
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->Preview);
    EXPECT_EQ(saved->BindingName, L"Name");
    EXPECT_EQ(saved->BindingHeadline, L"Role");

    // The preview overrides a stored key and keeps the other stored values.
    const std::wstring id(64, L'p');
    // The id has 64 characters, the longest that is accepted; the refusal test below uses 65.
    const RuntimeResult shown = Preview(id, {Text(L"guest.infoTemplate.binding.name", L"Guest")});
    ASSERT_TRUE(shown.Succeeded()) << shown.message;
    std::shared_ptr<const Snapshot> published = session_->SharedGuestInfoGraphic();
    ASSERT_NE(published, nullptr);
    EXPECT_TRUE(published->Preview);
    EXPECT_EQ(published->BindingName, L"Guest");
    EXPECT_EQ(published->BindingHeadline, L"Role");

    // Another id cannot end it.
    EXPECT_TRUE(Preview(L"other", {}).Succeeded());
    // Ending an unknown preview reports success, so the result says nothing here. Only the
    // unchanged pointer shows that the call had no effect.
    EXPECT_EQ(session_->SharedGuestInfoGraphic(), published);

    // A later preview under another id replaces it, and only that id ends it.
    ASSERT_TRUE(Preview(L"second", {Text(L"guest.infoTemplate.binding.name", L"Speaker")}).Succeeded());
    published = session_->SharedGuestInfoGraphic();
    EXPECT_EQ(published->BindingName, L"Speaker");
    // The first id lost its hold when "second" took over, so this call succeeds and changes
    // nothing.
    EXPECT_TRUE(Preview(id, {}).Succeeded());
    EXPECT_EQ(session_->SharedGuestInfoGraphic(), published);
    EXPECT_TRUE(Preview(L"second", {}).Succeeded());
    // Ending the preview brings back the object published before it, not a newly built copy.
    EXPECT_EQ(session_->SharedGuestInfoGraphic(), saved);

    // Nothing was saved.
    session_->RefreshSharedGuestInfoGraphic();
    // The refresh rebuilds from the settings. Had either preview been written to them, this would
    // read "Guest" or "Speaker".
    EXPECT_EQ(session_->SharedGuestInfoGraphic()->BindingName, L"Name");
}

// Sends each refused request against the same published snapshot and checks code, message and
// pointer. An accepted list of the full size follows, to show that the limit itself is allowed.
TEST_F(MotionRenderSharedGuestInfoGraphic, RefusedPreviewsLeaveThePublishedSnapshot)
{
    session_->RefreshSharedGuestInfoGraphic();
    const std::shared_ptr<const Snapshot> saved = session_->SharedGuestInfoGraphic();
    ASSERT_NE(saved, nullptr);
    const Core::SettingSnapshot valid = Text(L"guest.infoTemplate.binding.name", L"Guest");

    // One more than the fifteen accepted at the end. The keys run from x0 to x15, so none is
    // repeated.
    std::vector<Core::SettingSnapshot> sixteen;
    for (int index = 0; index < 16; ++index)
    {
        sixteen.push_back(Text(L"guest.infoTemplate.x" + std::to_wstring(index), L""));
    }

    // The message is compared as well as the code, because InvalidArgument covers three different
    // refusals here: the general one, a missing template and a value the catalog rejects.
    struct Case
    {
        const char* name;
        std::wstring id;
        std::wstring collection;
        std::vector<Core::SettingSnapshot> settings;
        RuntimeCode code;
        std::wstring message;
    };
    // An empty collection id is a malformed request and gives InvalidArgument, while a well-formed
    // id that is not the active collection gives NotFound. The refused anchor "Center" has its
    // accepted counterpart in "left" further down.
    const std::vector<Case> cases = {
        {"an id of 65",
         std::wstring(65, L'p'),
         collectionId_,
         {valid},
         RuntimeCode::InvalidArgument,
         std::wstring(kInvalidJob)},
        {"an empty id", L"", collectionId_, {valid}, RuntimeCode::InvalidArgument, std::wstring(kInvalidJob)},
        {"no collection", L"p", L"", {valid}, RuntimeCode::InvalidArgument, std::wstring(kInvalidJob)},
        {"sixteen settings", L"p", collectionId_, sixteen, RuntimeCode::InvalidArgument, std::wstring(kInvalidJob)},
        {"another collection",
         L"p",
         L"col_other",
         {valid},
         RuntimeCode::NotFound,
         L"The active collection changed before the Guest action could run."},
        {"an unknown key",
         L"p",
         collectionId_,
         {Text(L"guest.infoTemplate.colour", L"red")},
         RuntimeCode::InvalidArgument,
         std::wstring(kInvalidJob)},
        {"a key outside the prefix",
         L"p",
         collectionId_,
         {Text(L"guest.info.autoShowIntervalMinutes", L"")},
         RuntimeCode::InvalidArgument,
         std::wstring(kInvalidJob)},
        {"a repeated key",
         L"p",
         collectionId_,
         {valid, valid},
         RuntimeCode::InvalidArgument,
         std::wstring(kInvalidJob)},
        {"a template the library lacks",
         L"p",
         collectionId_,
         {Text(L"guest.infoTemplate.id", L"no-such-template")},
         RuntimeCode::InvalidArgument,
         L"Selected guest graphic is not available. Choose a template from the library."},
        {"a value the catalog refuses",
         L"p",
         collectionId_,
         {Text(L"guest.infoTemplate.placement.horizontalAnchor", L"Center")},
         RuntimeCode::InvalidArgument,
         L"Check the selected options and try again."},
    };
    for (const Case& entry : cases)
    {
        // Bypasses Preview(), which would replace the collection id of the case with the fixture's
        // own.
        const RuntimeResult result =
            session_->PreviewSharedGuestInfoGraphic(entry.id, entry.collection, entry.settings);
        EXPECT_EQ(result.code, entry.code) << entry.name;
        EXPECT_EQ(result.message, entry.message) << entry.name;
        // Checked after each case, so a refusal that published something is reported under the
        // name of the case that did it.
        EXPECT_EQ(session_->SharedGuestInfoGraphic(), saved) << entry.name;
    }

    // Fifteen settings, every key of the graphic once, are within the limit.
    std::vector<Core::SettingSnapshot> fifteen;
    // The nine text settings, written without the common prefix, which the loop puts in front.
    for (const auto& [key, value] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"id", L""},
                                                            {L"name", L""},
                                                            {L"packagePath", L""},
                                                            {L"overrides", L""},
                                                            {L"binding.name", L"Guest"},
                                                            {L"binding.headline", L"Title"},
                                                            {L"placement.anchorTarget", L"slot"},
                                                            {L"placement.horizontalAnchor", L"left"},
                                                            {L"placement.verticalAnchor", L"top"}})
    {
        fifteen.push_back(Text(L"guest.infoTemplate." + key, value));
    }
    // The six numeric settings. They need Double values, so Text() cannot build them; with the
    // nine above they make fifteen.
    for (const auto& [key, value] : std::vector<std::pair<std::wstring, double>>{{L"marginLeftPercent", 5},
                                                                                 {L"marginRightPercent", 5},
                                                                                 {L"marginTopPercent", 5},
                                                                                 {L"marginBottomPercent", 5},
                                                                                 {L"minimumFontSize", 10},
                                                                                 {L"maximumFontSize", 90}})
    {
        Core::SettingSnapshot setting;
        setting.key = L"guest.infoTemplate.placement." + key;
        setting.value = Core::SettingValue::Double(value);
        fifteen.push_back(setting);
    }
    // Guards the test itself: if an entry were dropped from the lists, the call below would no
    // longer try the limit.
    ASSERT_EQ(fifteen.size(), 15u);
    const RuntimeResult accepted = Preview(L"p", fifteen);
    ASSERT_TRUE(accepted.Succeeded()) << accepted.message;
    // The text "slot" arrives in the snapshot as the number 1, so this also covers the conversion
    // from setting to snapshot.
    EXPECT_EQ(session_->SharedGuestInfoGraphic()->AnchorTarget, 1);
    EXPECT_EQ(session_->SharedGuestInfoGraphic()->MaximumFontSize, 90.0);
}

// Nothing here calls RefreshSharedGuestInfoGraphic(), so the snapshot must have been published by
// the time SetUp() ended. "Title" is the headline binding with nothing stored.
TEST_F(MotionRenderSharedGuestInfoGraphic, TheMotionStageBuildsTheSavedSnapshotAtStartUp)
{
    const std::shared_ptr<const Snapshot> atStart = session_->SharedGuestInfoGraphic();
    ASSERT_NE(atStart, nullptr);
    EXPECT_FALSE(atStart->Preview);
    EXPECT_EQ(atStart->BindingHeadline, L"Title");
}

// Gives the first collection the headline "Role" and leaves the second without one, so the
// headline tells whose settings a snapshot was built from: "Role" for the first, "Title" for the
// second.
TEST_F(MotionRenderSharedGuestInfoGraphic, AnotherActiveCollectionBringsItsOwnSavedSnapshot)
{
    Core::CoreSession& core = *session_->CoreSession();
    ASSERT_TRUE(
        core.SetSettingValue(L"guest.infoTemplate.binding.headline", Core::SettingValue::Text(L"Role")).Succeeded());
    // Committed before the switch, because the last step expects to find "Role" again when the
    // first collection returns.
    ASSERT_TRUE(core.CommitSettings().Succeeded());
    session_->RefreshSharedGuestInfoGraphic();
    ASSERT_EQ(session_->SharedGuestInfoGraphic()->BindingHeadline, L"Role");

    // Left running on purpose, so that the change of collection has a preview to end.
    ASSERT_TRUE(Preview(L"p", {Text(L"guest.infoTemplate.binding.name", L"Guest")}).Succeeded());

    // A new collection becomes the active one.
    const RuntimeResult created = session_->CreateCoreCollection(
        L"Other", L"#FF0000", L"#0000FF", L"#FFFFFF", L"#FFFFFF", {}, 1920, 1080, false, L"", L"", true, false, 0);
    ASSERT_TRUE(created.Succeeded()) << created.message;
    std::wstring otherId;
    session_->ReadActiveWorkspaceIds(otherId, nullptr);
    // If the first collection were still active, the checks below would be looking at the wrong
    // settings.
    ASSERT_NE(otherId, collectionId_);
    // The saved snapshot was rebuilt from the other collection's settings, ending the
    // preview of the first one.
    std::shared_ptr<const Snapshot> shown = session_->SharedGuestInfoGraphic();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->Preview);
    EXPECT_EQ(shown->BindingName, L"Name");
    EXPECT_EQ(shown->BindingHeadline, L"Title");

    // An operation that keeps the active collection keeps the snapshot.
    ASSERT_TRUE(session_->RenameCoreCollection(otherId, L"Renamed").Succeeded());
    // The same pointer means that renaming did not even rebuild the snapshot.
    EXPECT_EQ(session_->SharedGuestInfoGraphic(), shown);

    // No refresh is called after this, so switching collections must itself rebuild the snapshot.
    ASSERT_TRUE(session_->SetActiveCoreCollection(collectionId_, false).Succeeded());
    shown = session_->SharedGuestInfoGraphic();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->BindingHeadline, L"Role");
}

} // namespace
