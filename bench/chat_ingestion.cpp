// Platform chat ingestion: streamed YouTube live chat objects cut by the stream decoder,
// read into messages, applied to the chat of one session (temporary chat database,
// history, deletions, display and automatic queues), paced into view and listed in
// snapshots, against the same rows written with plain SQLite.
//
// BM_ChatIngestionPipeline and BM_ChatIngestionSqlitePeer each run 50,000 messages as one
// iteration; the pipeline reports messages per second and vs_sqlite, its time per message
// over the peer's. BM_ChatIngestionMillion runs 1,000,000 messages and reports
// heap_growth_mib, the growth of in-use heap from the 10,000th message to the last.

#include "foundation/json/Json.h"
#include "runtime/core/persistence/PlatformChatTemporaryStore.h"
#include "runtime/core/persistence/SQLiteConnection.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatSnapshot.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "runtime/integrations/chat/youtube/YouTubeChatItems.h"
#include "runtime/integrations/chat/youtube/YouTubeChatStreamDecoder.h"
#include "runtime/session/PlatformChatTemporaryStoreAdapter.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{

namespace Integrations = Orvex::Native::Integrations;
namespace Core = Orvex::Native::Core;

// Synthetic JSON objects from StreamObject are cut into fixed-size chunks and fed to a decoder,
// whose callback parses each object, applies its messages to the session state and drains the
// display queue before the next one. A manual clock replaces the real one, so pacing costs no
// waiting and the measured time is work. The peer writes comparable rows straight to SQLite and
// leaves its time per message in a global that the pipeline benchmark reads, so the peer has to
// run first for the ratio to appear. Each benchmark creates its data folder before anything opens
// a database, and setup failures abort the process.
constexpr std::size_t kItemsPerObject = 100;
constexpr std::size_t kChunkBytes = 16 * 1024;
constexpr std::int64_t kSnapshotEvery = 1000;

// Time moves only when the benchmark steps it.
class ManualClock final : public Integrations::IntegrationsClock
{
public:
    // Both clocks come from one counter, so they advance together. The counter starts at one
    // second, which makes the first wall time 1,800,000,001 seconds; dividing by 1000 turns
    // nanoseconds into microseconds.
    std::uint64_t UnixMicroseconds() override { return 1'800'000'000'000'000ULL + steady_.load() / 1000; }
    std::int64_t SteadyNanoseconds() override { return steady_.load(); }
    // Returns at once, because time stands still until Advance is called and a real wait would
    // have nothing to end it.
    void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, std::int64_t) override {}
    void Advance(std::int64_t nanoseconds) { steady_ += nanoseconds; }

private:
    std::atomic<std::int64_t> steady_{1'000'000'000};
};

// A fresh application data folder for one run.
class DataFolder
{
public:
    DataFolder()
    {
        // mkdtemp writes the unique suffix into this buffer, so it has to be a writable array and
        // not a string literal pointer.
        char pattern[] = "/tmp/orvex-chat-bench-XXXXXX";
        path_ = mkdtemp(pattern);
        // Has to be set before a store or the peer resolves its database path, so the benchmarks
        // declare the folder ahead of their loops. That order also destroys it after the pipeline.
        setenv("XDG_DATA_HOME", path_.c_str(), 1);
    }
    ~DataFolder()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::filesystem::path path_;
};

// The streamed objects' items: 97 text messages (every tenth with a custom emoji), a
// Super Chat, a membership and the deletion of a message of the previous object.
std::string StreamObject(std::int64_t first)
{
    std::string items;
    // Appends one item, with a comma before all but the first. Values go in unescaped, so ids and
    // texts must not contain quotes or backslashes.
    const auto item = [&](const std::string& id, const std::string& type, const std::string& details)
    {
        items += (items.empty() ? "" : ",") + std::string(R"({"id":")") + id + R"(","snippet":{"type":")" + type +
                 R"(","publishedAt":"2024-05-01T12:30:45Z",)" + details +
                 R"(},"authorDetails":{"channelId":"UCv)" + id + R"(","displayName":"Viewer )" + id +
                 R"(","profileImageUrl":"https://img.test/)" + id + R"("}})";
    };
    // Offsets 0 to 96 are text messages, 97 and 98 the two special ones, and the deletion has its
    // own "d" id, which makes 100 items. Callers step `first` by 100, so ids do not repeat between
    // objects. Changing this mix means changing kItemsPerObject and the loop in RunPeer too.
    for (std::int64_t i = 0; i < 97; ++i)
    {
        const std::string id = "m" + std::to_string(first + i);
        const std::string text = (i % 10 == 0) ? "great show :yt: again" : "hello from viewer " + id;
        item(id, "textMessageEvent", R"("textMessageDetails":{"messageText":")" + text + R"("})");
    }
    item("m" + std::to_string(first + 97), "superChatEvent",
         R"("superChatDetails":{"amountMicros":"1500000","currency":"EUR","userComment":"thanks"})");
    item("m" + std::to_string(first + 98), "newSponsorEvent", R"("newSponsorDetails":{"memberLevelName":"Gold"})");
    // For first = 200 this names m150, a text message of the object before. The first object has
    // no predecessor and deletes its own m5.
    const std::string deleted = "m" + std::to_string(first > 0 ? first - 50 : 5);
    item("d" + std::to_string(first), "messageDeletedEvent",
         R"("messageDeletedDetails":{"deletedMessageId":")" + deleted + R"("})");
    return R"({"nextPageToken":"p)" + std::to_string(first) + R"(","items":[)" + items + "]}";
}

// One session's chat half with a connected YouTube source, a base target, automatic chat
// on and the temporary chat database, fed the way its stream worker feeds it.
class Pipeline
{
public:
    Pipeline()
    {
        // Installed before the first time read below, so the session never sees the real clock.
        Integrations::SetIntegrationsClockOverride(&clock_);
        state_.temporaryStore = std::make_shared<Orvex::Native::Runtime::PlatformChatTemporaryStoreAdapter>();
        Integrations::PlatformChatSourceConfig source;
        source.sourceId = L"layout|out";
        source.layoutId = L"layout";
        source.layoutName = L"Layout";
        source.sourceName = L"Main";
        source.kind = Integrations::PlatformChatProviderKind::YouTube;
        source.providerAccountId = L"UCme";
        source.broadcastId = L"b-1";
        source.accessToken = L"bench-token";
        std::vector<Integrations::PlatformChatSourceConfig> sources{source};
        Integrations::NormalizePlatformChatSourceConfigs(sources);
        // The functions ending in Locked work on state_ under mutex_, which is held from here to
        // the end of the constructor.
        std::lock_guard lock(mutex_);
        Integrations::ConfigurePlatformChatSourcesLocked(state_, std::move(sources), Integrations::IntegrationsUnixSeconds());
        state_.baseTargetId = L"target";
        state_.paidTargetId = L"target";
        state_.memberTargetId = L"target";
        state_.automaticQueue.Configure({.automatic = true, .showSeconds = 5, .messageType = 0, .platformFilters = {}});
        if (Integrations::BeginPlatformChatBroadcastLocked(state_, Integrations::IntegrationsUnixSeconds()).Failed())
        {
            std::abort();
        }
        // Set by hand, as no network worker runs here to report a connection.
        state_.platformChatSources.begin()->second.connected = true;
        // Copied back from the state after configuration, so the results built in Run carry the
        // source id and generation the state holds for this source.
        config_ = state_.platformChatSources.begin()->second.config;
        generation_ = state_.platformChatSources.begin()->second.generation;
    }
    ~Pipeline()
    {
        {
            std::lock_guard lock(mutex_);
            // Sources are cleared before their stored data is deleted.
            Integrations::ClearPlatformChatSourcesLocked(state_);
        }
        state_.temporaryStore->DeleteBroadcastData();
        // The override points at clock_, a member, so it has to be withdrawn before this object is
        // gone.
        Integrations::SetIntegrationsClockOverride(nullptr);
    }

    // Streams objects until `messages` messages are read; `onMessages` sees the count
    // after each object.
    template <typename Progress> void Run(std::int64_t messages, Progress onMessages)
    {
        std::int64_t read = 0;
        std::int64_t nextSnapshot = kSnapshotEvery;
        // The callback runs inside Feed, once for each object the decoder completes, and raises
        // `read`, which is what ends the feeding loop below.
        Integrations::YouTubeChatStreamDecoder decoder(
            [&](std::string_view text)
            {
                Orvex::Native::Core::Security::JsonValue root;
                std::wstring error;
                // The input is generated here, so text that does not parse means a broken cut or a
                // broken generator, and the run stops instead of reporting a figure.
                if (!Integrations::ParseJsonObject(text, root, error))
                {
                    std::abort();
                }
                Integrations::PlatformChatRefreshResult result;
                result.sourceId = config_.sourceId;
                result.generation = generation_;
                // Read once per object, so its items and the update that applies them share one
                // time.
                const std::uint64_t now = Integrations::IntegrationsUnixSeconds();
                for (const auto& element : *Orvex::Native::Core::Security::JsonArrayValue(root.FindInsensitive("items")))
                {
                    Integrations::AppendYouTubeChatItem(element, config_, now, emoji_, result);
                }
                // Counted before the result is moved into the state, after which its messages can
                // no longer be relied on.
                read += static_cast<std::int64_t>(result.messages.size());
                result.connected = true;
                result.readCursor = Integrations::JsonStringValue(root, "nextPageToken");
                result.statusMessage = L"YouTube chat connected.";
                {
                    // The lock ends with this block because Drain takes the same mutex, which is
                    // not recursive; holding it across the call would deadlock.
                    std::lock_guard lock(mutex_);
                    if (!Integrations::ApplyPlatformChatRefreshResultLocked(state_, std::move(result), now))
                    {
                        std::abort();
                    }
                }
                Drain();
                // The first object that brings the count to 1000 or more triggers a snapshot and
                // the next is due at 2000. The snapshot goes to DoNotOptimize so building it
                // cannot be removed as unused work.
                if (read >= nextSnapshot)
                {
                    std::lock_guard lock(mutex_);
                    benchmark::DoNotOptimize(Integrations::PlatformChatLocked(state_, {}, true));
                    nextSnapshot += kSnapshotEvery;
                }
                onMessages(read);
                return true;
            });
        // The stream is one JSON array: the opening bracket goes first, commas join the objects
        // and the closing bracket follows the last.
        decoder.Feed("[");
        std::string pending;
        for (std::int64_t first = 0; read < messages; first += static_cast<std::int64_t>(kItemsPerObject))
        {
            pending += (first == 0 ? "" : ",") + StreamObject(first);
            // Cuts fall every 16,384 bytes wherever that lands, so an object may be split and the
            // decoder has to keep the partial text. The remainder waits in `pending` for the next
            // object.
            while (pending.size() >= kChunkBytes)
            {
                decoder.Feed(std::string_view(pending).substr(0, kChunkBytes));
                pending.erase(0, kChunkBytes);
            }
        }
        // Sends the tail along with the closing bracket. Whole objects are generated, so the final
        // count can exceed the number asked for; callers use the count passed to onMessages.
        decoder.Feed(pending + "]");
    }

private:
    // Steps the clock until the display queue has published everything waiting.
    void Drain()
    {
        std::lock_guard lock(mutex_);
        // Each pass moves the clock 20 ms and then lets the queue publish what has come due, so
        // the simulated time used depends on how much is waiting. The loop relies on the queue
        // emptying as time advances.
        while (!state_.displayQueue.Identities().empty())
        {
            clock_.Advance(20'000'000);
            Integrations::AdvancePlatformChatDisplayLocked(state_, clock_.SteadyNanoseconds());
        }
    }

    ManualClock clock_;
    std::mutex mutex_;
    Integrations::PlatformChatState state_;
    Integrations::PlatformChatSourceConfig config_;
    std::uint64_t generation_ = 0;
    // The shortcut matches the ":yt:" in StreamObject's texts, so those messages take the custom
    // emoji path.
    Integrations::YouTubeCustomEmojiImages emoji_{L"https://emoji.test", {{L":yt:", L"ytid"}}};
};

// The rows the pipeline writes, with the schema and pragmas of the temporary chat
// database, every statement prepared once and one transaction per message.
constexpr const char* kPeerSchema = R"sql(
CREATE TABLE platform_chat_seen_messages (message_id TEXT NOT NULL PRIMARY KEY);
CREATE TABLE platform_chat_messages (
    sequence_number INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, message_id TEXT NOT NULL UNIQUE,
    is_paid INTEGER NOT NULL CHECK(is_paid IN (0,1)), author TEXT NOT NULL, message_text TEXT NOT NULL,
    platform_name TEXT NOT NULL, source_name TEXT NOT NULL, source_label TEXT NOT NULL, type_label TEXT NOT NULL,
    payment_label TEXT NOT NULL, created_label TEXT NOT NULL, author_profile_image_url TEXT NOT NULL,
    media_url TEXT NOT NULL, sticker_alt_text TEXT NOT NULL, message_kind INTEGER NOT NULL,
    created_unix_seconds INTEGER NOT NULL);
CREATE INDEX platform_chat_messages_free_order ON platform_chat_messages(is_paid, sequence_number DESC);
CREATE TABLE platform_chat_message_parts (
    message_id TEXT NOT NULL REFERENCES platform_chat_messages(message_id) ON DELETE CASCADE,
    part_order INTEGER NOT NULL, part_text TEXT NOT NULL, image_url TEXT NOT NULL, alt_text TEXT NOT NULL,
    is_image INTEGER NOT NULL CHECK(is_image IN (0,1)), PRIMARY KEY(message_id, part_order));
)sql";

// Aborting keeps a failed statement from being timed as a fast one.
void Check(const Core::CoreResult& result)
{
    if (result.Failed())
    {
        std::abort();
    }
}

void RunPeer(std::int64_t messages)
{
    const std::filesystem::path path = Core::PlatformChatTemporaryStore::ResolveDatabasePath();
    std::filesystem::create_directories(path.parent_path());
    // The schema uses plain CREATE TABLE, which fails if a table exists, so files from an earlier
    // run have to go first.
    Core::PlatformChatTemporaryStore::DeleteDatabaseFiles(path);
    Core::SQLiteConnection connection;
    Check(connection.Open(path));
    // SQLite applies foreign_keys per connection and ignores it inside a transaction, so it is set
    // here, before any begins. Without it the cascade from a message to its parts would not
    // happen.
    for (const char* pragma : {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", "PRAGMA foreign_keys=ON;"})
    {
        Check(connection.Execute(pragma));
    }
    Check(connection.Execute(kPeerSchema));
    Core::SQLiteStatement seen, insert, part, oldest, remove;
    Check(connection.Prepare("INSERT OR IGNORE INTO platform_chat_seen_messages(message_id) VALUES(?1);", seen));
    Check(connection.Prepare("INSERT INTO platform_chat_messages(message_id,is_paid,author,message_text,platform_name,"
                             "source_name,source_label,type_label,payment_label,created_label,"
                             "author_profile_image_url,media_url,sticker_alt_text,message_kind,created_unix_seconds) "
                             "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15);",
                             insert));
    Check(connection.Prepare("INSERT INTO platform_chat_message_parts(message_id,part_order,part_text,image_url,"
                             "alt_text,is_image) VALUES(?1,?2,?3,?4,?5,?6);",
                             part));
    Check(connection.Prepare("DELETE FROM platform_chat_messages WHERE sequence_number=(SELECT sequence_number FROM "
                             "platform_chat_messages WHERE is_paid=0 ORDER BY sequence_number ASC LIMIT 1);",
                             oldest));
    Check(connection.Prepare("DELETE FROM platform_chat_messages WHERE message_id=?1;", remove));
    // Counts unpaid rows in memory, so the limit check needs no query per message.
    std::int64_t unpaid = 0;
    // Stores one message in its own transaction: the seen id, the row, its parts and, past the
    // limit, the removal of the oldest unpaid row.
    const auto store = [&](const std::wstring& id, bool paid, const std::wstring& text, bool emoji)
    {
        Check(connection.Execute("BEGIN IMMEDIATE TRANSACTION;"));
        // A stepped statement has to be reset before it takes new values. The seen table has no
        // foreign key, so an id stays there after its message is deleted.
        seen.Reset();
        Check(seen.BindText(1, id));
        Check(seen.StepDone());
        insert.Reset();
        Check(insert.BindText(1, id));
        Check(insert.BindInt(2, paid ? 1 : 0));
        Check(insert.BindText(3, L"Viewer " + id));
        Check(insert.BindText(4, text));
        for (int column = 5; column <= 13; ++column)
        {
            // Column 5 is the platform name and 11 the author's image URL; the rest of 5 to 13 get
            // a one-letter filler, since those columns are NOT NULL.
            Check(insert.BindText(column, column == 5 ? L"YouTube" : column == 11 ? L"https://img.test/" + id : L"x"));
        }
        Check(insert.BindInt64(14, paid ? 1 : 0));
        // The publishedAt value of StreamObject as Unix seconds.
        Check(insert.BindInt64(15, 1714566645));
        Check(insert.StepDone());
        // An emoji message becomes text, image, text, so order 1 is the image part, with a URL and
        // alternative text but no text of its own. Other messages have a single text part.
        const int parts = emoji ? 3 : 1;
        for (int order = 0; order < parts; ++order)
        {
            part.Reset();
            Check(part.BindText(1, id));
            Check(part.BindInt64(2, order));
            Check(part.BindText(3, order == 1 ? L"" : text));
            Check(part.BindText(4, order == 1 ? L"https://emoji.test/ytid=w48-h48-c-k-nd" : L""));
            Check(part.BindText(5, order == 1 ? L":yt:" : L""));
            Check(part.BindInt(6, order == 1 ? 1 : 0));
            Check(part.StepDone());
        }
        // Paid rows neither count nor get removed. Once the limit is passed, each new unpaid row
        // pushes out the oldest one, and the cascade takes its parts along.
        if (!paid && ++unpaid > Core::PlatformChatTemporaryStore::kUnpaidMessageLimit)
        {
            oldest.Reset();
            Check(oldest.StepDone());
            --unpaid;
        }
        Check(connection.Execute("COMMIT;"));
    };
    std::int64_t written = 0;
    for (std::int64_t first = 0; written < messages; first += static_cast<std::int64_t>(kItemsPerObject))
    {
        // Mirrors StreamObject: 97 unpaid messages, ten of them with an emoji (offsets 0, 10, up
        // to 90), then two stored as paid. The id prefix is the platform and account.
        for (std::int64_t i = 0; i < 99; ++i)
        {
            const std::wstring id = L"youtube:UCme:m" + std::to_wstring(first + i);
            store(id, i >= 97, L"hello from viewer", i < 97 && i % 10 == 0);
        }
        written += 99;
        remove.Reset();
        // Uses the same target rule as StreamObject. It runs outside an explicit transaction, so
        // SQLite commits it alone. The target is a text message, hence the unpaid count drops.
        Check(remove.BindText(1, L"youtube:UCme:m" + std::to_wstring(first > 0 ? first - 50 : 5)));
        Check(remove.StepDone());
        --unpaid;
    }
    connection.Close();
    Core::PlatformChatTemporaryStore::DeleteDatabaseFiles(path);
}

constexpr std::int64_t kMessages = 50'000;
// Stays 0 until the peer has run, which the pipeline benchmark takes as having nothing to compare
// with.
double gPeerSecondsPerMessage = 0;

void BM_ChatIngestionSqlitePeer(benchmark::State& state)
{
    DataFolder folder;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        // The timed span covers all of RunPeer, including schema creation and removal of the
        // files.
        RunPeer(kMessages);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        gPeerSecondsPerMessage = elapsed.count() / kMessages;
        state.SetIterationTime(elapsed.count());
    }
    state.counters["messages_per_second"] = 1.0 / gPeerSecondsPerMessage;
}

void BM_ChatIngestionPipeline(benchmark::State& state)
{
    DataFolder folder;
    double secondsPerMessage = 0;
    for (auto _ : state)
    {
        // Built before the clock starts and destroyed after the time is recorded, so setup and
        // cleanup are not measured.
        Pipeline pipeline;
        std::int64_t read = 0;
        const auto started = std::chrono::steady_clock::now();
        pipeline.Run(kMessages, [&](std::int64_t count) { read = count; });
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        // Divides by the messages actually read, because the run finishes whole objects.
        secondsPerMessage = elapsed.count() / static_cast<double>(read);
        state.SetIterationTime(elapsed.count());
    }
    state.counters["messages_per_second"] = 1.0 / secondsPerMessage;
    // Left out when the peer was filtered away. At 60 microseconds per message against 40 for the
    // peer the value is 1.5; below 1 the pipeline is the faster.
    if (gPeerSecondsPerMessage > 0)
    {
        state.counters["vs_sqlite"] = secondsPerMessage / gPeerSecondsPerMessage;
    }
}

void BM_ChatIngestionMillion(benchmark::State& state)
{
    DataFolder folder;
    double growth = 0;
    for (auto _ : state)
    {
        Pipeline pipeline;
        std::size_t baseline = 0;
        const auto started = std::chrono::steady_clock::now();
        pipeline.Run(1'000'000,
                     [&](std::int64_t count)
                     {
                         // Zero doubles as "not taken yet", so the first object reaching 10,000
                         // messages sets the baseline. Memory filled by the messages before it is
                         // not counted as growth.
                         if (baseline == 0 && count >= 10'000)
                         {
                             baseline = mallinfo2().uordblks;
                         }
                     });
        // Read while the pipeline is alive, so what it still holds is included. Both sizes are
        // unsigned, and converting them first lets a shrunken heap show as negative instead of
        // wrapping round.
        growth = (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(baseline)) / (1024.0 * 1024.0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["heap_growth_mib"] = growth;
}

// Registration order puts the peer ahead of the pipeline, which needs its result. One iteration
// each, since a single run already covers the full message count.
BENCHMARK(BM_ChatIngestionSqlitePeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatIngestionPipeline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatIngestionMillion)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
