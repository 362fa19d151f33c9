// The session's settings saves behind the exports: the checks of guest audio buses
// and return feeds before a commit, the narrow saves of the workspace jobs, the edit
// of an id-set setting, and the wipe of a secret the host handed over.

#include "runtime/abi/WipedSecretText.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputReconnectPolicyReader.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Each char becomes one wchar_t with no decoding, so the text must be ASCII. The database path in
// the temporary folder passes through here.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

Core::SettingSnapshot TextSetting(const std::wstring& key, const std::wstring& text)
{
    Core::SettingSnapshot setting;
    setting.key = key;
    setting.value = Core::SettingValue::Text(text);
    return setting;
}

Core::SettingSnapshot BooleanSetting(const std::wstring& key, bool value)
{
    Core::SettingSnapshot setting;
    setting.key = key;
    setting.value = Core::SettingValue::Boolean(value);
    return setting;
}

// A session with only its core area over a database of its own and one collection,
// counting the "committed state changed" events it raises.
class SettingsSession : public testing::Test
{
protected:
    // The environment is redirected before the session is built, so that whatever is looked up
    // through HOME or XDG_DATA_HOME from then on lies in the temporary folder. The order matters:
    // once the session exists, a later change would come too late for paths it has already
    // resolved.
    SettingsSession()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + Wide((folder_.Path() / "w.db").string())}, tables);
        HostDispatcher dispatcher;
        // The lambda captures nothing and reaches the counter through the context pointer alone.
        // The counter is atomic, so the count holds on whichever thread an event arrives.
        dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
        {
            if (event == HostEvents::CommittedStateChanged)
            {
                static_cast<std::atomic<int>*>(context)->fetch_add(1);
            }
        };
        dispatcher.context = &stateChanges_;
        EXPECT_TRUE(session_->RegisterDispatcher(dispatcher).Succeeded());
        EXPECT_TRUE(session_
                        ->CreateCoreCollection(L"Show", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                               true, L"", L"", true, false, 0)
                        .Succeeded());
        // The count restarts here, so an event raised while the collection was created is not
        // mistaken for one raised by a test's own save.
        stateChanges_ = 0;
    }

    ApplicationSession& Session() { return *session_; }
    Core::CoreSession& CoreOf() { return *session_->CoreSession(); }

    // Reads through the core session and not through the session that saved, so a test sees what
    // was stored and not what the save answered.
    std::wstring StoredText(const std::wstring& key)
    {
        Core::SettingValue value;
        EXPECT_TRUE(CoreOf().GetSettingValue(key, value).Succeeded());
        return value.textValue;
    }

    std::wstring ActiveCollectionId()
    {
        for (const Core::CollectionRecord& collection : CoreOf().AcquireDomainState()->collections)
        {
            if (collection.is_active)
            {
                return collection.id;
            }
        }
        return {};
    }

    // Takes the first layout without asking which one is active. front() needs at least one, so
    // this relies on the collection made in the constructor having brought a layout with it.
    std::wstring ActiveLayoutId() { return CoreOf().AcquireDomainState()->layouts.front().id; }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::atomic<int> stateChanges_{0};
    // Declared last and therefore destroyed first: its dispatcher points at stateChanges_ and its
    // database lies in folder_, so both must outlive it.
    std::unique_ptr<ApplicationSession> session_;
};

TEST_F(SettingsSession, AnIdSetGainsAndLosesOneMemberAndIsStoredSortedWithoutRepeats)
{
    std::uint32_t disposition = 9;
    ASSERT_TRUE(Session()
                    .SaveCoreSettings({TextSetting(L"audio.mixer.pinnedInputIds", L"b\n\na\nb")}, 0, disposition)
                    .Succeeded());
    // A plain save keeps the text exactly as given, with the blank line and the second "b".
    // Sorting and dropping repeats is the work of the patch below.
    ASSERT_EQ(StoredText(L"audio.mixer.pinnedInputIds"), L"b\n\na\nb");

    // The stored lines are "b", "", "a" and "b". The patch drops the blank one and the repeat,
    // adds "c" and writes the rest back in order, giving a, b, c.
    ASSERT_TRUE(Session().PatchCoreSettingTextSet(L"audio.mixer.pinnedInputIds", L"c", true).Succeeded());
    EXPECT_EQ(StoredText(L"audio.mixer.pinnedInputIds"), L"a\nb\nc");
    // Removing a member that is not in the set succeeds and leaves the text as it was.
    ASSERT_TRUE(Session().PatchCoreSettingTextSet(L"audio.mixer.pinnedInputIds", L"x", false).Succeeded());
    EXPECT_EQ(StoredText(L"audio.mixer.pinnedInputIds"), L"a\nb\nc");
    ASSERT_TRUE(Session().PatchCoreSettingTextSet(L"audio.mixer.pinnedInputIds", L"b", false).Succeeded());
    EXPECT_EQ(StoredText(L"audio.mixer.pinnedInputIds"), L"a\nc");

    struct Case
    {
        const wchar_t* key;
        std::wstring member;
    };
    // A member is one line of the stored text, so a line break inside it would turn it into two;
    // an empty member would be a blank line. 1025 characters is one more than the longest member
    // accepted below, and the last key holds a Boolean, not a set of ids.
    const Case refused[] = {
        {L"audio.mixer.pinnedInputIds", std::wstring(1025, L'm')},
        {L"audio.mixer.pinnedInputIds", L""},
        {L"audio.mixer.pinnedInputIds", L"a\rb"},
        {L"audio.mixer.pinnedInputIds", L"a\nb"},
        {L"audio.mixer.horizontalLayout", L"a"},
    };
    for (const Case& testCase : refused)
    {
        EXPECT_EQ(Session().PatchCoreSettingTextSet(testCase.key, testCase.member, true).code,
                  RuntimeCode::InvalidArgument);
    }
    // The longest accepted member goes into a different set, so the pinned ids can still be
    // compared with their value from before the refused patches.
    EXPECT_TRUE(Session()
                    .PatchCoreSettingTextSet(L"audio.mixer.volumeLockedInputIds", std::wstring(1024, L'm'), true)
                    .Succeeded());
    EXPECT_EQ(StoredText(L"audio.mixer.pinnedInputIds"), L"a\nc");
}

// Each case saves its guest settings together with one valid mixer preference. The mixer
// preference shows whether the batch was taken as a whole: it must be stored when the guest
// settings pass and must stay false when they are refused.
TEST_F(SettingsSession, GuestAudioBusesAndReturnFeedsAreCheckedBeforeAnythingIsStored)
{
    const std::wstring layout = ActiveLayoutId();
    struct Case
    {
        const char* name;
        std::vector<Core::SettingSnapshot> batch;
        RuntimeCode code;
    };
    // The cases share one database and run in order, so what an accepted case stores is still
    // there for the next ones. A bus may be given as a number with spaces around it or as
    // "Master". A return feed needs its layout, and then whatever its mode depends on: a camera id
    // for a camera feed, an existing scene for a return scene.
    const Case cases[] = {
        {"bus text that names no bus",
         {TextSetting(L"guest.audioRoute.onScreenBusId", L"bus nine")},
         RuntimeCode::InvalidArgument},
        {"a bus by number", {TextSetting(L"guest.returnFeed.onScreen.audioBusId", L" 2 ")}, RuntimeCode::Success},
        {"the master bus", {TextSetting(L"guest.audioRoute.backstageBusId", L"Master")}, RuntimeCode::Success},
        {"a feed naming no layout",
         {TextSetting(L"guest.returnFeed.backstage.videoFeedMode", L"program")},
         RuntimeCode::InvalidArgument},
        {"a camera feed without a camera",
         {TextSetting(L"guest.returnFeed.backstage.layoutId", layout),
          TextSetting(L"guest.returnFeed.backstage.videoFeedMode", L"  Camera ")},
         RuntimeCode::InvalidArgument},
        {"a return scene that is not there",
         {TextSetting(L"guest.returnFeed.backstage.layoutId", layout),
          TextSetting(L"guest.returnFeed.backstage.videoFeedMode", L"return_scene"),
          TextSetting(L"guest.returnFeed.backstage.returnSceneId", L"no-such-scene")},
         RuntimeCode::InvalidArgument},
        {"a camera feed with its camera",
         {TextSetting(L"guest.returnFeed.backstage.layoutId", layout),
          TextSetting(L"guest.returnFeed.backstage.videoFeedMode", L"camera"),
          TextSetting(L"guest.returnFeed.backstage.cameraId", L"cam-1")},
         RuntimeCode::Success},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        std::vector<std::wstring> before;
        for (const Core::SettingSnapshot& setting : testCase.batch)
        {
            // Read afresh for each case, because an earlier accepted case may have stored a value
            // under the same key. A refusal has to leave that value, which need not be empty.
            before.push_back(StoredText(setting.key));
        }
        std::vector<Core::SettingSnapshot> batch = testCase.batch;
        batch.push_back(BooleanSetting(L"audio.mixer.horizontalLayout", true));
        const RuntimeResult set = Session().SetCoreSettings(batch, ActiveCollectionId());
        EXPECT_EQ(set.code, testCase.code) << set.message;
        Core::SettingValue horizontal;
        ASSERT_TRUE(CoreOf().GetSettingValue(L"audio.mixer.horizontalLayout", horizontal).Succeeded());
        // The preference is false before every case, so true can only come from this batch.
        EXPECT_EQ(horizontal.booleanValue, testCase.code == RuntimeCode::Success);
        if (testCase.code != RuntimeCode::Success)
        {
            for (std::size_t index = 0; index < testCase.batch.size(); ++index)
            {
                EXPECT_EQ(StoredText(testCase.batch[index].key), before[index]);
            }
        }
        // Puts the preference back to false for the next case; without this, one accepted case
        // would make every later refusal look as if it had been stored.
        ASSERT_TRUE(
            Session().SetCoreSettings({BooleanSetting(L"audio.mixer.horizontalLayout", false)}, {}).Succeeded());
    }
    // SetCoreSettings raised no event in any case, accepted or refused. The narrow saves in the
    // next test do raise it.
    EXPECT_EQ(stateChanges_.load(), 0);
}

// One call serves several saves, and the position of the collection id picks which: the fourth
// argument is the mixer fade save, the fifth the preview lock, the sixth the guest host and the
// seventh the transition. The others are left empty.
TEST_F(SettingsSession, TheNarrowSavesCheckTheirContextAndBatch)
{
    const std::wstring collection = ActiveCollectionId();
    std::uint32_t disposition = 0;

    // The mixer fade save needs a fade key and only Boolean mixer preferences.
    EXPECT_EQ(Session()
                  .SaveCoreSettings({BooleanSetting(L"audio.mixer.horizontalLayout", true)}, 0, disposition, collection)
                  .code,
              RuntimeCode::InvalidArgument);
    // The layout preference that was refused alone a moment ago passes once a fade key stands
    // beside it in the batch.
    ASSERT_TRUE(Session()
                    .SaveCoreSettings({BooleanSetting(L"audio.mixer.useFadeIn", true),
                                       BooleanSetting(L"audio.mixer.horizontalLayout", true)},
                                      0, disposition, collection)
                    .Succeeded());
    EXPECT_EQ(stateChanges_.load(), 1);

    // The preview lock save raises the event only when the lock changes.
    const std::vector<Core::SettingSnapshot> lock = {BooleanSetting(L"workspace.preview.locked", true)};
    ASSERT_TRUE(Session().SaveCoreSettings(lock, 0, disposition, {}, collection).Succeeded());
    EXPECT_EQ(stateChanges_.load(), 2);
    ASSERT_TRUE(Session().SaveCoreSettings(lock, 0, disposition, {}, collection).Succeeded());
    EXPECT_EQ(stateChanges_.load(), 2);
    // The same batch passed with 0 as its second argument, so the 2 is what is refused here. The
    // guest host save below refuses it as well.
    EXPECT_EQ(Session().SaveCoreSettings(lock, 2, disposition, {}, collection).code, RuntimeCode::InvalidArgument);

    // A guest host save names the active collection and holds at most 52 guest host keys.
    EXPECT_EQ(Session()
                  .SaveCoreSettings({TextSetting(L"guest.returnFeed.onScreen.audioBusId", L"1")}, 0, disposition, {},
                                    {}, L"another-collection")
                  .code,
              RuntimeCode::NotFound);
    EXPECT_EQ(Session()
                  .SaveCoreSettings({TextSetting(L"guest.returnFeed.onScreen.audioBusId", L"1")}, 2, disposition, {},
                                    {}, collection)
                  .code,
              RuntimeCode::InvalidArgument);
    const std::vector<Core::SettingSnapshot> tooMany(53, TextSetting(L"guest.returnFeed.onScreen.audioBusId", L"1"));
    EXPECT_EQ(Session().SaveCoreSettings(tooMany, 0, disposition, {}, {}, collection).code,
              RuntimeCode::InvalidArgument);
    // The refused saves all carried "1", so reading back "3" shows that this save, and none of
    // those, was stored.
    ASSERT_TRUE(Session()
                    .SaveCoreSettings({TextSetting(L"guest.returnFeed.onScreen.audioBusId", L"3")}, 0, disposition, {},
                                      {}, collection)
                    .Succeeded());
    EXPECT_EQ(StoredText(L"guest.returnFeed.onScreen.audioBusId"), L"3");

    // The transition save is refused once its collection is no longer active.
    EXPECT_EQ(Session()
                  .SaveCoreSettings({BooleanSetting(L"audio.mixer.showHiddenSources", true)}, 0, disposition, {}, {},
                                    {}, L"another-collection")
                  .code,
              RuntimeCode::NotFound);
}

// With nothing saved, the policy reads 25 retries, a first delay of 2 seconds and a longest delay
// of 30 seconds. The reader is called again after the save, since the policy is a plain value that
// does not follow later changes.
TEST_F(SettingsSession, TheReconnectPolicyFollowsTheSavedSettings)
{
    namespace Output = Orvex::Native::Output;
    Output::OutputReconnectPolicy policy = Output::ReadOutputReconnectPolicy(CoreOf());
    EXPECT_EQ(policy.maximumRetries, 25u);
    EXPECT_EQ(policy.retryDelayMs, 2000u);
    EXPECT_EQ(policy.maximumRetryDelayMs, 30000u);

    Core::SettingSnapshot delay;
    delay.key = L"output.reconnect.retryDelaySeconds";
    delay.value = Core::SettingValue::Int64(45);
    ASSERT_TRUE(Session().SetCoreSettings({delay, BooleanSetting(L"output.reconnect.enabled", false)}, {}).Succeeded());
    policy = Output::ReadOutputReconnectPolicy(CoreOf());
    // Switching reconnecting off shows up as zero retries, while the delays are still worked out:
    // 45 seconds become 45000 ms. As that is more than the usual longest delay of 30000 ms, the
    // longest delay is raised to match and never lies below the first.
    EXPECT_EQ(policy.maximumRetries, 0u);
    EXPECT_EQ(policy.retryDelayMs, 45000u);
    EXPECT_EQ(policy.maximumRetryDelayMs, 45000u);
}

// Mode 2 toggles the guide, 1 shows it, and -1 leaves its visibility alone so that only the colour
// changes. The last argument receives the resulting visibility as 0 or 1.
TEST_F(SettingsSession, OnePreviewGuideIsToggledSwitchedAndRecoloured)
{
    // 7 is neither of the two answers, so a call that writes nothing can be told from one that
    // answers 0 or 1.
    std::uint64_t enabled = 7;
    ASSERT_TRUE(Session().EditPreviewGuide(L"grid-3", 2, L"", enabled).Succeeded());
    EXPECT_EQ(enabled, 1u);
    ASSERT_TRUE(Session().EditPreviewGuide(L"grid-3", 2, L"", enabled).Succeeded());
    EXPECT_EQ(enabled, 0u);

    // Recolouring leaves the visibility and the output as they are.
    enabled = 7;
    ASSERT_TRUE(Session().EditPreviewGuide(L"grid-3", -1, L"#12345678", enabled).Succeeded());
    EXPECT_EQ(enabled, 7u);
    EXPECT_EQ(StoredText(L"preview.guides.grid-3.color"), L"#12345678");
    // The guide was off after the second toggle, so 1 here comes from the mode. The empty colour
    // means no change, and the colour is read again at the end of the test.
    ASSERT_TRUE(Session().EditPreviewGuide(L"grid-3", 1, L"", enabled).Succeeded());
    EXPECT_EQ(enabled, 1u);

    struct Case
    {
        const wchar_t* id;
        std::int64_t mode;
        const wchar_t* color;
    };
    // In turn: no visibility and no colour, so nothing to do; a toggle together with a colour;
    // modes just past either end of the range; an id whose capital letter matches no guide; and a
    // colour that is too short.
    for (const Case& refused : {Case{L"grid-3", -1, L""}, Case{L"grid-3", 2, L"#000000"}, Case{L"grid-3", 3, L""},
                                Case{L"grid-3", -2, L""}, Case{L"Grid-3", 1, L""}, Case{L"grid-3", 0, L"#12"}})
    {
        EXPECT_EQ(Session().EditPreviewGuide(refused.id, refused.mode, refused.color, enabled).code,
                  RuntimeCode::InvalidArgument);
    }
    EXPECT_EQ(StoredText(L"preview.guides.grid-3.color"), L"#12345678");
    EXPECT_EQ(stateChanges_.load(), 0);
}

// The text has to be too long for the storage inside the string object, or there would be no
// separate buffer to look at. Its length and address are taken before the wipe, because afterwards
// the string reports itself empty.
TEST(WipedSecretText, TheBufferThatHeldTheSecretReadsZeroOnceWiped)
{
    WipedSecretText secret;
    secret.text = L"a long enough secret value to live on the heap";
    const std::size_t length = secret.text.size();
    const wchar_t* buffer = secret.text.data();
    secret.Wipe();
    EXPECT_TRUE(secret.text.empty());
    // The buffer is still the string's own until the object goes.
    ASSERT_EQ(secret.text.data(), buffer);
    for (std::size_t index = 0; index < length; ++index)
    {
        EXPECT_EQ(buffer[index], L'\0') << index;
    }
}

} // namespace
