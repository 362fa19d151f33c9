// The window state the engine keeps for the host, through the exports of a running
// session: the projector policy, and the dock arrangements as files under the
// process's private application data root, one folder per collection and level.

#include "orvex/runtime/window_state.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/UiLocalization.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace fs = std::filesystem;

// Builds the expected message from its key through the same lookup and clean-up as the
// user-visible text, so a change of wording in the message table does not break the tests.
std::wstring Keyed(std::wstring_view key)
{
    return SanitizeUserVisibleRuntimeText(UiMessage(key));
}

// The result borrows the string's characters, so the string must outlive the call that uses the
// view. Empty text becomes a null pointer with length 0.
OrvexRuntimeTextView View(const std::u16string& text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text.empty() ? nullptr : text.data();
    view.length = text.size();
    return view;
}

// Converts unit by unit, which is right for characters that fit in one UTF-16 unit, such as those
// of the ids here.
std::u16string U16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

// Binary mode keeps the bytes as they are on disk, so encodings and line ends can be compared
// exactly. A file that cannot be opened reads as empty.
std::string ReadAll(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Save, Load and Reset go through the exports for one collection, while the tests look at or plant
// files directly in folderOfCollection_. That folder comes from the engine's own resolver, so both
// sides speak of the same place. It is not inside the temporary folder, which holds the database,
// and so needs its own removal.
class WorkspaceDockLayouts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ApplicationSessionTables tables;
        AppendOperationsSessionRows(tables);
        AppendCoreSessionRows(tables);
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->OperationsService(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(session_->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // The record passed to the setup carried no id, so the id is read back from the domain
        // state afterwards.
        collectionId_ = session_->CoreSession()->AcquireDomainState()->collections.front().id;
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);
        // Needs the collection id and both services, so it comes last. It yields the path only; a
        // test that plants files before any save creates the folder itself.
        ASSERT_TRUE(ResolveWorkspaceDockLayoutCollectionDirectory(session_->CoreSession(),
                                                                  session_->OperationsService(), false, collectionId_,
                                                                  folderOfCollection_)
                        .Succeeded());
    }

    void TearDown() override
    {
        std::error_code ignored;
        // Removes the parent, which takes the folders of all levels of this collection along. The
        // overload with an error code is used so that a failed removal does not throw out of
        // TearDown.
        fs::remove_all(folderOfCollection_.parent_path(), ignored);
        RuntimeHandle handle = FromAbiHandle(runtime_);
        session_.reset();
        // The id is zero when SetUp stopped before a handle was made, and then there is nothing to
        // destroy or drain.
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    Outcome Save(const std::u16string& key, const std::u16string& text)
    {
        // A named local, because the view made from it must stay valid until the export returns.
        const std::u16string collection = U16(collectionId_);
        OrvexRuntimeWorkspaceDockLayoutArgs args{};
        args.size = sizeof(args);
        args.collectionId = View(collection);
        args.dockLayoutId = View(key);
        args.layoutState = View(text);
        return Take(orvex_runtime_ui_save_workspace_dock_layout(runtime_, &args));
    }

    Outcome Load(const std::u16string& key, std::wstring& text)
    {
        const std::u16string collection = U16(collectionId_);
        OrvexRuntimeWorkspaceDockLayoutKeyArgs args{};
        args.size = sizeof(args);
        args.collectionId = View(collection);
        args.dockLayoutId = View(key);
        OrvexRuntimeOwnedString out{};
        const Outcome outcome = Take(orvex_runtime_ui_load_workspace_dock_layout(runtime_, &args, &out));
        // The text is copied before the owned string is released. A load that returns no data also
        // empties the caller's string, so no text from an earlier load remains.
        text = out.data == nullptr ? std::wstring() : std::wstring(out.data, out.data + out.length);
        orvex_runtime_owned_string_dispose(&out);
        return outcome;
    }

    // The layout id stays zeroed: a reset applies to the whole collection, and the export refuses
    // a record that names a single layout.
    Outcome Reset()
    {
        const std::u16string collection = U16(collectionId_);
        OrvexRuntimeWorkspaceDockLayoutKeyArgs args{};
        args.size = sizeof(args);
        args.collectionId = View(collection);
        return Take(orvex_runtime_ui_reset_workspace_dock_layout(runtime_, &args));
    }

    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
    std::wstring collectionId_;
    fs::path folderOfCollection_;
};

TEST_F(WorkspaceDockLayouts, KeysSelectTheFilesOfTheCollectionsFolder)
{
    EXPECT_EQ(folderOfCollection_.filename(), "Pro");
    // A key of spaces counts as no key and selects the default file, workspace.xml.
    ASSERT_EQ(Save(u"  ", u"<default/>").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(folderOfCollection_ / "workspace.xml"), "<default/>");
    // The key is trimmed before it becomes part of the file name, so " main " is stored as
    // layout-main.xml and is found below as "main". The text is written as UTF-8: U+00E9 becomes
    // the two bytes C3 A9.
    ASSERT_EQ(Save(u" main ", u"<main>\u00e9</main>").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ReadAll(folderOfCollection_ / "layout-main.xml"), "<main>\xC3\xA9</main>");
    // A finished save leaves no temporary file beside the result.
    EXPECT_FALSE(fs::exists(folderOfCollection_ / "layout-main.xml.tmp"));

    std::wstring text;
    ASSERT_EQ(Load(u"main", text).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(text, L"<main>\u00e9</main>");
    ASSERT_EQ(Load(u"", text).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(text, L"<default/>");

    // A dot is refused rather than replaced, so a key cannot bring its own extension into the file
    // name.
    const Outcome dotted = Save(u"a.b", u"<x/>");
    EXPECT_EQ(dotted.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(dotted.message, Keyed(L"native.d2096c8aad2df96a"));
    const Outcome missing = Load(u"other", text);
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, Keyed(L"native.78d7a80f3a8affb4"));
    // The string still held "<default/>" from the load before, so this shows that the failed load
    // emptied it.
    EXPECT_TRUE(text.empty());
}

TEST_F(WorkspaceDockLayouts, TheTextIsBoundedAtFourMebibytesOfUtf8)
{
    // Exactly the limit: 4 x 1024 x 1024 = 4,194,304 characters of one byte each.
    std::u16string text(4'194'304, u'a');
    ASSERT_EQ(Save(u"big", text).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(fs::file_size(folderOfCollection_ / "layout-big.xml"), 4'194'304u);
    // Two bytes in UTF-8 for the last character: one byte over.
    text.back() = u'\u00e9';
    // The number of UTF-16 units is unchanged, but the UTF-8 size is 4,194,303 + 2 = 4,194,305
    // bytes. The refusal therefore shows that the bound counts encoded bytes, not characters.
    const Outcome outcome = Save(u"bigger", text);
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, Keyed(L"native.828db5ff8fa1dfbd"));
    // Neither the file nor its temporary form exists, so the refused save left nothing on disk.
    EXPECT_FALSE(fs::exists(folderOfCollection_ / "layout-bigger.xml"));
    EXPECT_FALSE(fs::exists(folderOfCollection_ / "layout-bigger.xml.tmp"));
    EXPECT_EQ(Save(u"blank", u" \t\n").message, Keyed(L"native.23f208f5a9648510"));
}

TEST_F(WorkspaceDockLayouts, ALoadStripsAByteOrderMarkAndRefusesBlankFiles)
{
    // Nothing has been saved in this test, so the folder may not exist yet, and a stream does not
    // create it.
    fs::create_directories(folderOfCollection_);
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the load. The first three are the UTF-8 byte order mark.
    std::ofstream(folderOfCollection_ / "layout-marked.xml", std::ios::binary) << "\xEF\xBB\xBF<marked/>";
    std::wstring text;
    ASSERT_EQ(Load(u"marked", text).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(text, L"<marked/>");
    // Only white space remains once the mark is taken off, so the file counts as blank although it
    // is six bytes long.
    std::ofstream(folderOfCollection_ / "layout-blank.xml", std::ios::binary) << "\xEF\xBB\xBF  \n";
    EXPECT_EQ(Load(u"blank", text).message, Keyed(L"native.ApplicationSession.e0a88cfd0f3b"));
    // One byte over the limit, written past the save export: the load has to check the bound
    // itself.
    std::ofstream(folderOfCollection_ / "layout-huge.xml", std::ios::binary) << std::string(4'194'305, 'x');
    EXPECT_EQ(Load(u"huge", text).message, Keyed(L"native.fce1f0c47cc22c86"));
}

TEST_F(WorkspaceDockLayouts, AResetRemovesOnlyTheArrangementsOfTheCurrentFolder)
{
    ASSERT_EQ(Save(u"", u"<default/>").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Save(u"x", u"<x/>").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The files planted from here on sit close to what a reset removes: a temporary file with a
    // layout's name, an unrelated file, and a layout file one folder further down. All three must
    // survive.
    std::ofstream(folderOfCollection_ / "layout-x.xml.tmp") << "left over";
    std::ofstream(folderOfCollection_ / "notes.txt") << "kept";
    fs::create_directories(folderOfCollection_ / "Floating");
    std::ofstream(folderOfCollection_ / "Floating" / "layout-f.xml") << "<f/>";

    ASSERT_EQ(Reset().code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(fs::exists(folderOfCollection_ / "workspace.xml"));
    EXPECT_FALSE(fs::exists(folderOfCollection_ / "layout-x.xml"));
    EXPECT_TRUE(fs::exists(folderOfCollection_ / "layout-x.xml.tmp"));
    EXPECT_TRUE(fs::exists(folderOfCollection_ / "notes.txt"));
    EXPECT_TRUE(fs::exists(folderOfCollection_ / "Floating" / "layout-f.xml"));
    // Nothing saved yet is nothing to reset.
    fs::remove_all(folderOfCollection_);
    EXPECT_EQ(Reset().code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(WorkspaceDockLayouts, CollectionsAndRecordsAreChecked)
{
    // A well-formed id that no collection has. It gives "not found", whereas the id with a slash
    // further down is refused with a different message.
    const std::u16string unknown = u"no-such-collection";
    OrvexRuntimeWorkspaceDockLayoutArgs args{};
    args.size = sizeof(args);
    args.collectionId = View(unknown);
    const std::u16string text = u"<x/>";
    args.layoutState = View(text);
    Outcome outcome = Take(orvex_runtime_ui_save_workspace_dock_layout(runtime_, &args));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(outcome.message, Keyed(L"native.20e9a82a9908b233.ApplicationSession.context1"));
    const std::u16string bad = u"a/b";
    args.collectionId = View(bad);
    EXPECT_EQ(Take(orvex_runtime_ui_save_workspace_dock_layout(runtime_, &args)).message,
              Keyed(L"native.20e9a82a9908b233"));
    // The bad collection id is still in place, yet the message is about the record. The shape of
    // the record is thus checked before the ids in it.
    args.flags = 1;
    EXPECT_EQ(
        Take(orvex_runtime_ui_save_workspace_dock_layout(runtime_, &args)).message,
        SanitizeUserVisibleRuntimeText(L"Workspace layout save arguments did not match the Runtime ABI contract."));

    // A null output is refused before the arguments; with an output the record comes back empty.
    EXPECT_EQ(Take(orvex_runtime_ui_load_workspace_dock_layout(runtime_, nullptr, nullptr)).message,
              SanitizeUserVisibleRuntimeText(L"Workspace layout load output did not match the Runtime ABI contract."));
    OrvexRuntimeOwnedString out{};
    // A leftover value, to show that a refused call still resets the output. The size was zero on
    // the way in, so the 32 found afterwards was filled in by the export.
    out.length = 99;
    EXPECT_EQ(
        Take(orvex_runtime_ui_load_workspace_dock_layout(runtime_, nullptr, &out)).message,
        SanitizeUserVisibleRuntimeText(L"Workspace layout load arguments did not match the Runtime ABI contract."));
    EXPECT_EQ(out.size, 32u);
    EXPECT_EQ(out.length, 0u);

    const std::u16string collection = U16(collectionId_);
    const std::u16string key = u"x";
    OrvexRuntimeWorkspaceDockLayoutKeyArgs reset{};
    reset.size = sizeof(reset);
    reset.collectionId = View(collection);
    // Everything else in the record is as the Reset helper sends it, so the key alone causes the
    // refusal.
    reset.dockLayoutId = View(key);
    EXPECT_EQ(
        Take(orvex_runtime_ui_reset_workspace_dock_layout(runtime_, &reset)).message,
        SanitizeUserVisibleRuntimeText(L"Workspace layout reset arguments did not match the Runtime ABI contract."));
}

TEST_F(WorkspaceDockLayouts, TheProjectorPolicyIsTheFourProjectorSettings)
{
    // Only two of the four settings are switched on, and they alternate in the checks below with
    // two left alone. A policy field filled from the wrong setting would therefore show up.
    for (const wchar_t* key :
         {L"workspace.projectors.alwaysOnTop", L"workspace.projectors.limitOneFullscreenPerScreen"})
    {
        ASSERT_TRUE(session_->CoreSession()->SetSettingValue(key, Core::SettingValue::Boolean(true)).Succeeded());
    }
    OrvexRuntimeProjectorPolicySnapshot policy{};
    policy.size = sizeof(policy);
    ASSERT_EQ(Take(orvex_runtime_projector_get_policy(runtime_, &policy)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(policy.hideCursor, 0u);
    EXPECT_EQ(policy.alwaysOnTop, 1u);
    EXPECT_EQ(policy.saveOnExit, 0u);
    EXPECT_EQ(policy.limitOneFullscreenPerScreen, 1u);
    // The same record was accepted just before; a reserved field other than zero is enough to have
    // it refused.
    policy.reserved = 1;
    const Outcome outcome = Take(orvex_runtime_projector_get_policy(runtime_, &policy));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message,
              SanitizeUserVisibleRuntimeText(L"Projector policy output did not match the Runtime ABI contract."));
}

// Tests the rule for layout keys directly, without a session. Here an empty or blank id is
// refused; it is the exports that take a blank key as the default arrangement.
TEST(DockLayoutIdSegments, TrimmedAsciiIdsOfOneTo128Characters)
{
    std::wstring normalized;
    // Trimming covers the no-break space and the tab as well as the plain space. Case, digits,
    // underscore and hyphen are kept.
    EXPECT_TRUE(NormalizeDockLayoutIdSegment(L"\u00a0 Main_2-b\t", normalized));
    EXPECT_EQ(normalized, L"Main_2-b");
    EXPECT_TRUE(NormalizeDockLayoutIdSegment(std::wstring(128, L'a'), normalized));
    // Covers nothing left after trimming, one character over the maximum of 128, a dot, a space
    // inside the id, which trimming does not remove, and a letter outside ASCII.
    for (const std::wstring& refused : {std::wstring(), std::wstring(L"  "), std::wstring(129, L'a'),
                                        std::wstring(L"a.b"), std::wstring(L"a b"), std::wstring(L"\u00e9")})
    {
        EXPECT_FALSE(NormalizeDockLayoutIdSegment(refused, normalized));
        // The output still held the 128 characters of the last accepted id when the loop began, so
        // a refusal must clear it rather than leave it alone.
        EXPECT_TRUE(normalized.empty());
    }
}

} // namespace
