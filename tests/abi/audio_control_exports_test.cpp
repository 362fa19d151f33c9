// The audio control export through the shared library on a runtime whose graph mixes,
// over a database of its own: the record contract, the operation and flag tables, the
// value checks that come before any input is looked up, bus and monitor changes that
// reach the graph and the database and come back after a restart, and the graph put
// back when the database refuses to store.

#include "orvex/runtime/audio.h"
#include "orvex/runtime/core_settings.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace OrvexLifecycleTest;
using namespace OrvexAbiTest;

constexpr const char16_t* kContractRefusal = u"Request could not be completed.";
// Many argument refusals share the code INVALID_ARGUMENT, so the flag test needs this text to tell
// a refused flag from a refused value or a missing id.
constexpr const char16_t* kUnsupportedOption = u"Audio control arguments contain an unsupported option.";

// Zero-initialising leaves the pointers null and the flags clear, so a test sets just the fields
// its case is about. The size is filled in because a record with a wrong one is refused before its
// other fields matter.
OrvexRuntimeAudioControlArgs Control(std::uint32_t operation)
{
    OrvexRuntimeAudioControlArgs args{};
    args.size = sizeof(args);
    args.operation = operation;
    return args;
}

// The copy goes by the length, not by a terminator, and a view without data reads as an empty
// text.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Tests change settings through Apply or Applied and then look in two places: Snapshot shows what
// the running graph holds, StoredSetting what the database holds. Restart joins the two by
// bringing up a new runtime over the same database.
class AudioControlExports : public LifecycleRuntime
{
protected:
    // Bus and monitor settings belong to the active collection, so the workspace gets one.
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        ASSERT_TRUE(CreateCollection(u"Studio", ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP));
    }

    // A new collection, which becomes the active one.
    bool CreateCollection(const char16_t* name, std::uint32_t flags)
    {
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = name;
        args.brandPrimaryColor = u"#112233";
        args.brandSecondaryColor = u"#445566";
        args.brandPrimaryTextColor = u"#FFFFFF";
        args.brandSecondaryTextColor = u"#000000";
        args.flags = flags;
        args.initialLayoutWidth = 1920;
        args.initialLayoutHeight = 1080;
        args.functionalityLevel = 2;
        return Code(orvex_runtime_core_create_collection(runtime, &args)) == ORVEX_RUNTIME_STATUS_SUCCESS;
    }

    // Hands back code and message together, for the cases where a refusal is expected; Applied is
    // for changes that have to succeed.
    Outcome Apply(const OrvexRuntimeAudioControlArgs& args)
    {
        return Take(orvex_runtime_audio_control(runtime, &args));
    }
    // Success, or the failure's text for the test's output.
    ::testing::AssertionResult Applied(const OrvexRuntimeAudioControlArgs& args)
    {
        const Outcome outcome = Apply(args);
        if (outcome.code == ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            return ::testing::AssertionSuccess();
        }
        std::string text;
        for (const char16_t c : outcome.message)
        {
            // Units from 0x80 up print as a question mark, because the message is UTF-16 and the
            // test output is narrow. A surrogate pair therefore prints as two of them.
            text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        return ::testing::AssertionFailure() << "code " << outcome.code << ": " << text;
    }

    // The graph as the host reads it, copied out of the record; the records' text views
    // are copied out as texts, since they die with the record.
    struct Graph
    {
        // These copies still carry the text views of the disposed record, so only their numeric
        // fields may be read; the texts are in the name and code lists, which share the same
        // indexes. Bus 0 is the master and 1 to 8 are buses A to H.
        std::vector<OrvexRuntimeAudioBusSnapshot> buses;
        std::vector<OrvexRuntimeAudioMonitorSnapshot> monitors;
        std::vector<std::u16string> busNames;
        std::vector<std::u16string> monitorNames;
        std::u16string deviceId;
        std::u16string activeCollection;
        std::vector<std::u16string> busCodes;
    };
    Graph Snapshot()
    {
        OrvexRuntimeAudioGraphSnapshot record{};
        record.size = sizeof(record);
        Graph graph;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed call the graph may be empty, and the tests' use of at() then throws instead of
        // reading past the end.
        EXPECT_EQ(Take(orvex_runtime_audio_get_graph_snapshot(runtime, &record)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
        if (record.owner == nullptr)
        {
            return graph;
        }
        graph.buses.assign(record.buses, record.buses + record.busCount);
        graph.monitors.assign(record.monitors, record.monitors + record.monitorCount);
        for (const OrvexRuntimeAudioBusSnapshot& bus : graph.buses)
        {
            graph.busCodes.push_back(Read(bus.code));
            graph.busNames.push_back(Read(bus.name));
        }
        for (const OrvexRuntimeAudioMonitorSnapshot& monitor : graph.monitors)
        {
            graph.monitorNames.push_back(Read(monitor.name));
        }
        graph.deviceId = Read(record.deviceId);
        graph.activeCollection = Read(record.activeCollectionId);
        // The dispose has to stay after the last Read, since the names, codes and ids still point
        // into the record until they are copied.
        orvex_runtime_audio_graph_snapshot_dispose(&record);
        return graph;
    }

    // A stored core setting's row as text, empty when there is none. Bus and monitor
    // settings are rows of the active collection in the collection settings table.
    std::string StoredSetting(const std::string& key)
    {
        // Looking in both tables frees the tests from knowing which one holds a key. A key with a
        // row in neither gives an empty text, which is how a test checks that a refused change
        // stored nothing.
        return StoredRow("core_settings", key) + StoredRow("core_guest_settings", key);
    }
    // Joins the columns of the first matching row as "column=value;", with nothing after the
    // equals sign for NULL. A test can thus search for "=Desk;" without knowing which column holds
    // the value, or for "boolean_value=0;" when the column matters. A database that cannot be
    // opened also gives an empty text.
    std::string StoredRow(const std::string& table, const std::string& key)
    {
        sqlite3* db = nullptr;
        std::string value;
        if (sqlite3_open((std::filesystem::path(database.Folder()) / "core.db").c_str(), &db) != SQLITE_OK)
        {
            // SQLite usually hands out a connection even when opening fails, and it has to be
            // closed too; closing a null one does nothing.
            sqlite3_close(db);
            return value;
        }
        // Waits up to 30 seconds for a lock held by another connection, as the runtime may be
        // using the same file.
        sqlite3_busy_timeout(db, 30000);
        sqlite3_stmt* statement = nullptr;
        // A table name cannot be bound as a parameter, so it is joined into the statement, while
        // the key is bound.
        const std::string sql = "SELECT * FROM " + table + " WHERE key = ?";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        {
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
            {
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                {
                    const unsigned char* text = sqlite3_column_text(statement, column);
                    value += std::string(sqlite3_column_name(statement, column)) + "=" +
                             (text == nullptr ? "" : reinterpret_cast<const char*>(text)) + ";";
                }
            }
        }
        // Finalizing comes first because sqlite3_close refuses to close a connection that still
        // has a statement. After a failed prepare the statement is null, which finalize accepts.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    // Changes the database behind the runtime's back, through a connection of its own. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void Execute(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((std::filesystem::path(database.Folder()) / "core.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 30000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Blocks both inserts and updates, since a setting may be stored as a new row or over an old
    // one. Reads go on working, so StoredSetting and the runtime can still load values. The
    // triggers are part of the database and stay until it is gone.
    void RefuseSettingWrites()
    {
        for (const std::string table : {"core_settings", "core_guest_settings"})
        {
            // Trigger names are unique within a database, so each carries its table's name. Both
            // statements go to Execute as one text, which sqlite3_exec runs in turn.
            const std::string sql = "CREATE TRIGGER refuse_insert_" + table + " BEFORE INSERT ON " + table +
                                    " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
                                    "CREATE TRIGGER refuse_update_" +
                                    table + " BEFORE UPDATE ON " + table +
                                    " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;";
            Execute(sql.c_str());
        }
    }

    // The order matters: the old runtime is destroyed and its shutdown drained before the new one
    // opens the same database. Values seen afterwards must have come from storage, not from
    // memory.
    void Restart()
    {
        Code(orvex_runtime_destroy(&runtime));
        ASSERT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
        HostArguments arguments({database.DatabaseArgument()});
        const OrvexRuntimeCreateArgs args = arguments.Record();
        ASSERT_EQ(Code(orvex_runtime_create(&args, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
};

TEST_F(AudioControlExports, RecordsOfAnotherSizeAreRefusedBeforeTheHandleAndChangeNothing)
{
    // 135 and 137 lie one byte either side of 136, so neither a shorter nor a longer record gets
    // through.
    for (const std::uint32_t size : {135u, 137u, 0u})
    {
        SCOPED_TRACE(size);
        OrvexRuntimeAudioControlArgs args = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_VOLUME);
        args.size = size;
        args.busIndex = 1;
        args.value = 0.25;
        const OrvexRuntimeAudioControlArgs before = args;
        const Outcome outcome = Apply(args);
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, kContractRefusal);
        EXPECT_TRUE(SameBytes(args, before));
        // The handle is empty and the size is still wrong; the argument refusal shows that the
        // record is judged before the handle.
        EXPECT_EQ(Take(orvex_runtime_audio_control(OrvexRuntimeHandle{}, &args)).code,
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    EXPECT_EQ(Take(orvex_runtime_audio_control(runtime, nullptr)).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The refused calls asked for 0.25 on bus 1, so a gain of 1 shows that none of them reached
    // the graph.
    EXPECT_EQ(Snapshot().buses.at(1).gain, 1.0f);

    OrvexRuntimeAudioInputPropertiesArgs properties{};
    properties.size = sizeof(properties);
    EXPECT_EQ(Take(orvex_runtime_audio_input_properties_apply(runtime, &properties)).message,
              u"Choose an audio input to update.");
    properties.inputId = u"";
    EXPECT_EQ(Take(orvex_runtime_audio_input_properties_apply(runtime, &properties)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    properties.inputId = u"nobody";
    // With an id that names no input, a wrong size still gives INVALID_ARGUMENT and not NOT_FOUND,
    // so the size is checked before the lookup. Once the size is right, the same id is looked up
    // and not found.
    properties.size = 87;
    EXPECT_EQ(Take(orvex_runtime_audio_input_properties_apply(runtime, &properties)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    properties.size = sizeof(properties);
    properties.volume = 0.5;
    properties.channelMode = 1;
    EXPECT_EQ(Take(orvex_runtime_audio_input_properties_apply(runtime, &properties)).code,
              ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

TEST_F(AudioControlExports, OperationsOutsideTheTableAreRefusedAndEveryFlagIsCheckedAgainstItsOperation)
{
    // The table runs from 1 to 20, so 0 and 21 are the values just outside it.
    for (const std::uint32_t operation : {0u, 21u, 1000u})
    {
        EXPECT_EQ(Apply(Control(operation)).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << operation;
    }
    struct Case
    {
        std::uint32_t operation;
        std::uint32_t flags;
        bool allowed;
    };
    // Flags are bit masks, and one bit outside an operation's set is enough for a refusal.
    // Operation 7 accepts 0x1D00, which is 0x1000, 0x800, 0x400 and 0x100 together, but refuses
    // 0x200, the bit missing from that run. Operation 14 accepts 0x1F00, which includes it.
    const Case cases[] = {
        {1, 0x100, false},  {2, 0x1, false},     {3, 0x400, false},   {4, 0x1, false},    {5, 0x1, false},
        {6, 0x1, false},    {7, 0x2, false},     {7, 0x4, true},      {7, 0x1D00, true},  {7, 0x200, false},
        {8, 0x100, false},  {9, 0x1, false},     {10, 0x1, false},    {11, 0x2, true},    {11, 0x1F01, true},
        {11, 0x4, false},   {12, 0x3001, true},  {12, 0x100, false},  {13, 0x5100, true}, {13, 0x2000, false},
        {14, 0x1F00, true}, {14, 0x2000, false}, {15, 0x4000, false}, {16, 0x1, false},   {17, 0x1, false},
        {18, 0x1, false},   {19, 0x100, true},   {19, 0x1000, false}, {20, 0x1, false},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(std::to_string(item.operation) + " flags " + std::to_string(item.flags));
        OrvexRuntimeAudioControlArgs args = Control(item.operation);
        args.flags = item.flags;
        const Outcome outcome = Apply(args);
        if (item.allowed)
        {
            // These records carry no ids or values, so the call may still fail for another reason;
            // only the flag refusal is ruled out.
            EXPECT_NE(outcome.message, kUnsupportedOption);
        }
        else
        {
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(outcome.message, kUnsupportedOption);
        }
    }
}

TEST_F(AudioControlExports, InputValuesAreCheckedBeforeTheInputIsLookedUp)
{
    // No input exists under the id used below, so NOT_FOUND means the value passed its check and
    // the lookup was reached. This tests the ranges without having to create an input.
    constexpr std::uint32_t kNotFound = ORVEX_RUNTIME_STATUS_NOT_FOUND;
    constexpr std::uint32_t kRefused = ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::uint32_t operation;
        double value;
        std::int64_t frames;
        std::uint32_t code;
    };
    // Both ends of each range are accepted: 0 to 1 for volume, -1 to 1 for balance, -45600 to
    // 960000 frames for sync, where one frame further is refused. Negative zero equals zero and
    // passes. NaN compares false with every bound, so a check that only looks for values below or
    // above the range would let it in.
    const Case cases[] = {
        {"volume 1", 1, 1.0, 0, kNotFound},
        {"volume -0", 1, -0.0, 0, kNotFound},
        {"volume above 1", 1, 1.0000001, 0, kRefused},
        {"volume NaN", 1, nan, 0, kRefused},
        {"volume negative", 1, -0.01, 0, kRefused},
        {"balance -1", 4, -1.0, 0, kNotFound},
        {"balance 1", 4, 1.0, 0, kNotFound},
        {"balance beyond", 4, 1.01, 0, kRefused},
        {"sync earliest", 6, 0.0, -45600, kNotFound},
        {"sync latest", 6, 0.0, 960000, kNotFound},
        {"sync too early", 6, 0.0, -45601, kRefused},
        {"sync too late", 6, 0.0, 960001, kRefused},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        OrvexRuntimeAudioControlArgs args = Control(item.operation);
        args.targetId = u"no-such-input";
        args.value = item.value;
        args.syncOffsetFrames = item.frames;
        EXPECT_EQ(Apply(args).code, item.code);
    }
    // Without an id the id check comes first.
    EXPECT_EQ(Apply(Control(1)).message, u"Audio input volume requires a stable input id.");

    OrvexRuntimeAudioControlArgs fade = Control(ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_SCENE_FADE);
    fade.targetId = u"no-such-input";
    // 0x300 sets 0x100 and 0x200 together, which is refused before the lookup; 0x100 alone gets as
    // far as NOT_FOUND.
    fade.flags = 0x300;
    EXPECT_EQ(Apply(fade).message, u"The fade setting could not be changed. Try again.");
    fade.flags = 0x100;
    EXPECT_EQ(Apply(fade).code, kNotFound);
}

TEST_F(AudioControlExports, BusAndMonitorDefinitionsAreCheckedAsTheMixerShowsThem)
{
    // The record starts out complete, and the steps below spoil one field at a time, so each
    // message can be traced to that field.
    OrvexRuntimeAudioControlArgs bus = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_DEFINITION);
    bus.name = u"Stream";
    bus.displayCode = u"s";
    bus.monitorId = u"none";
    bus.enabled = 1;
    // 0 and 9 are the neighbours of 1 to 8. The master at 0 can be muted, but it has no definition
    // to change.
    for (const std::uint32_t index : {0u, 9u})
    {
        bus.busIndex = index;
        EXPECT_EQ(Apply(bus).message,
                  u"Audio bus definition requires bus A-H, name, display code and monitor assignment.");
    }
    bus.busIndex = 2;
    struct Case
    {
        const char16_t* code;
        const char16_t* message;
    };
    // The refusal table keeps a pointer into this text, so it has to be a named variable that
    // outlives the table.
    const std::u16string codeOfA = Snapshot().busCodes.at(1);
    const Case refusals[] = {
        {u"i", u"I and M are reserved. Choose another character."},
        {u"m", u"I and M are reserved. Choose another character."},
        {u" ", u"Enter a bus name and a single display character."},
        {u"ab", u"Enter a bus name and a single display character."},
        {codeOfA.c_str(), u"This character is already used by another bus."},
    };
    for (const Case& item : refusals)
    {
        bus.displayCode = item.code;
        EXPECT_EQ(Apply(bus).message, item.message);
    }
    bus.displayCode = u"s";
    ASSERT_TRUE(Applied(bus));
    Graph graph = Snapshot();
    EXPECT_EQ(graph.busNames.at(2), u"Stream");
    // The code was sent as a small s and comes back as a capital, in the graph and in the stored
    // row alike.
    EXPECT_EQ(graph.busCodes.at(2), u"S");
    EXPECT_NE(StoredSetting("audio.bus.B.displayCode").find("=S;"), std::string::npos)
        << StoredSetting("audio.bus.B.displayCode");
    // A bus may keep its own character.
    bus.name = u"Stream two";
    // The record still holds the code this bus already has, so the search for duplicates must
    // leave out the bus being changed.
    EXPECT_TRUE(Applied(bus));

    OrvexRuntimeAudioControlArgs monitor = Control(ORVEX_RUNTIME_AUDIO_CONTROL_MONITOR_DEFINITION);
    monitor.monitorIndex = 0;
    monitor.monitorId = u"0";
    monitor.name = u"Desk";
    monitor.displayCode = u"0";
    monitor.outputDeviceId = u"default";
    monitor.value = 0.5;
    // Switching monitor 0 off is not refused: the call succeeds, the other fields are taken over,
    // and the monitor stays enabled.
    monitor.enabled = 0;
    ASSERT_TRUE(Applied(monitor));
    // Monitor 0 is always on: the value stored is true (the default, so no row need hold it).
    EXPECT_EQ(StoredSetting("audio.monitor.0.enabled").find("boolean_value=0;"), std::string::npos)
        << StoredSetting("audio.monitor.0.enabled");
    EXPECT_NE(StoredSetting("audio.monitor.0.name").find("=Desk;"), std::string::npos);
    EXPECT_EQ(Snapshot().monitors.at(0).enabled, 1u);
    Restart();
    graph = Snapshot();
    EXPECT_EQ(graph.monitors.at(0).enabled, 1u);
    EXPECT_EQ(graph.monitors.at(0).gain, 0.5f);
    EXPECT_EQ(graph.monitorNames.at(0), u"Desk");
    EXPECT_EQ(graph.busNames.at(2), u"Stream two");
    EXPECT_EQ(graph.busCodes.at(2), u"S");
}

TEST_F(AudioControlExports, BusChangesReachTheGraphAndComeBackAfterARestart)
{
    const std::u16string collection = Snapshot().activeCollection;
    OrvexRuntimeAudioControlArgs volume = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_VOLUME);
    volume.busIndex = 2;
    volume.value = 1.5;
    EXPECT_EQ(Apply(volume).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // This has to be read before the valid volume below is applied, because afterwards the key may
    // have a row.
    EXPECT_EQ(StoredSetting("audio.bus.B.gain"), "");
    // 0.25 is exact in binary, so the double sent here can be compared for equality with the float
    // in the snapshot.
    volume.value = 0.25;
    ASSERT_TRUE(Applied(volume));

    OrvexRuntimeAudioControlArgs mute = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_MUTE);
    mute.busIndex = 0;
    mute.muted = 1;
    // For a bus mute the target id names the collection the caller believes is active; a different
    // one is refused, so a stale settings window cannot change the wrong collection.
    mute.targetId = u"another-collection";
    EXPECT_EQ(Apply(mute).message, u"The collection changed. Reopen the audio settings and try again.");
    mute.targetId = collection.empty() ? nullptr : collection.c_str();
    ASSERT_TRUE(Applied(mute));
    // Index 0 is stored under a key of its own, not under the pattern used for the lettered buses.
    EXPECT_NE(StoredSetting("audio.master.muted"), "");
    EXPECT_EQ(StoredSetting("audio.bus.Master.muted"), "");

    // The muted field stays 0, so the mute seen below comes from reversing the bus's own state.
    OrvexRuntimeAudioControlArgs toggle = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_MUTE_TOGGLE);
    toggle.busIndex = 3;
    ASSERT_TRUE(Applied(toggle));

    Graph graph = Snapshot();
    EXPECT_EQ(graph.buses.at(2).gain, 0.25f);
    EXPECT_EQ(graph.buses.at(0).muted, 1u);
    EXPECT_EQ(graph.buses.at(3).muted, 1u);

    Restart();
    graph = Snapshot();
    EXPECT_EQ(graph.buses.at(2).gain, 0.25f);
    EXPECT_EQ(graph.buses.at(0).muted, 1u);
    EXPECT_EQ(graph.buses.at(3).muted, 1u);
    // Bus 1 was never touched and shows that the mutes did not spread to other buses.
    EXPECT_EQ(graph.buses.at(1).muted, 0u);
}

TEST_F(AudioControlExports, WhenTheDatabaseRefusesToStoreTheGraphGetsItsPreviousValueBack)
{
    OrvexRuntimeAudioControlArgs output = Control(ORVEX_RUNTIME_AUDIO_CONTROL_DEFAULT_MONITOR_OUTPUT);
    EXPECT_EQ(Apply(output).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    output.outputDeviceId = u"hw:7";
    // This change has to succeed before writes are refused: it gives the graph a previous value
    // that differs from the default, so the check below can tell a restored value from a reset
    // one.
    ASSERT_TRUE(Applied(output));
    EXPECT_EQ(Snapshot().deviceId, u"hw:7");

    RefuseSettingWrites();
    output.outputDeviceId = u"hw:8";
    EXPECT_NE(Apply(output).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Snapshot().deviceId, u"hw:7");

    OrvexRuntimeAudioControlArgs volume = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_VOLUME);
    // Nothing has changed bus 4 yet, so its previous values are the defaults: gain 1 and not
    // muted.
    volume.busIndex = 4;
    volume.value = 0.5;
    EXPECT_NE(Apply(volume).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeAudioControlArgs mute = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_MUTE_TOGGLE);
    mute.busIndex = 4;
    EXPECT_NE(Apply(mute).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeAudioControlArgs bus = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_DEFINITION);
    bus.busIndex = 4;
    // With this flag the record supplies the enabled state alone, without the name, display code
    // and monitor a full definition needs.
    bus.flags = ORVEX_RUNTIME_AUDIO_CONTROL_SUPPLIES_ENABLED;
    // Asking for the opposite of the present state makes a change that was wrongly kept visible.
    bus.enabled = Snapshot().buses.at(4).enabled == 0 ? 1u : 0u;
    const std::uint32_t enabledBefore = Snapshot().buses.at(4).enabled;
    EXPECT_NE(Apply(bus).code, ORVEX_RUNTIME_STATUS_SUCCESS);

    const Graph graph = Snapshot();
    EXPECT_EQ(graph.buses.at(4).gain, 1.0f);
    EXPECT_EQ(graph.buses.at(4).muted, 0u);
    EXPECT_EQ(graph.buses.at(4).enabled, enabledBefore);
}

TEST_F(AudioControlExports, EachCollectionBringsItsOwnBusesWhenItBecomesActive)
{
    const std::u16string first = Snapshot().activeCollection;
    OrvexRuntimeAudioControlArgs volume = Control(ORVEX_RUNTIME_AUDIO_CONTROL_BUS_VOLUME);
    volume.busIndex = 5;
    volume.value = 0.25;
    ASSERT_TRUE(Applied(volume));

    ASSERT_TRUE(CreateCollection(u"Second", 0));
    const std::u16string second = Snapshot().activeCollection;
    // If creating the collection had not made it active, the comparisons below would look at the
    // first one twice, so the test stops here.
    ASSERT_NE(second, first);
    EXPECT_EQ(Snapshot().buses.at(5).gain, 1.0f) << "the new collection has its own buses";

    OrvexRuntimeCoreEntityIdArgs back{};
    back.size = sizeof(back);
    back.id = first.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_set_active_collection(runtime, &back)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The gain was kept for the first collection while the second was active, and it returns on
    // the switch alone, without a restart.
    EXPECT_EQ(Snapshot().buses.at(5).gain, 0.25f);
}

} // namespace
