// The command catalog: its rows as the interface enumerates them, its lookups, the
// trigger bits decided at load, and the generator's refusals of a bad table.

#include "automation/src/CommandCatalog.h"
#include "automation/src/HelpCatalog.h"

#include "tests/support/CountedAllocations.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <zlib.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

// Cuts each unit down to one char, which is right only for ASCII texts. A null pointer gives an
// empty string, so a missing text shows up in the emptiness checks instead of crashing them.
std::string Ascii(const char16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != u'\0'; ++text)
    {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// Widens char by char, so it too is meant for ASCII only.
std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Collects pointers to the catalog's own rows, not copies, so that tests can compare them by
// address with what the lookups return.
std::vector<const OrvexAutomationCommandDescriptor*> Manifest()
{
    std::uint32_t count = 0;
    const OrvexAutomationCommandDescriptor* rows = ManifestCommandCatalog(count);
    std::vector<const OrvexAutomationCommandDescriptor*> manifest;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        manifest.push_back(&rows[index]);
    }
    return manifest;
}

// Throws for an unknown name because a function returning a reference has nothing to return; the
// test framework reports the exception as a failure of the running test.
const OrvexAutomationCommandDescriptor& Row(const std::string& name)
{
    const OrvexAutomationCommandDescriptor* row = FindCommandDescriptorByName(Wide(name));
    if (row == nullptr)
    {
        throw std::runtime_error("no row " + name);
    }
    return *row;
}

TEST(CommandCatalog, EnumeratesTheLifecycleRowsThenTheManifestInCatalogOrder)
{
    std::uint32_t lifecycleCount = 0;
    std::uint32_t manifestCount = 0;
    std::uint32_t internalCount = 0;
    const auto* lifecycle = LifecycleCommandCatalog(lifecycleCount);
    const auto* manifest = ManifestCommandCatalog(manifestCount);
    // Called only for its count; the seven internal rows are not part of the 1485 that are
    // enumerated.
    InternalCommandCatalog(internalCount);
    EXPECT_EQ(lifecycleCount + manifestCount, 1485u);
    EXPECT_EQ(internalCount, 7u);
    EXPECT_EQ(Ascii(lifecycle[0].name), "runtime.shutdown.request");
    EXPECT_EQ(Ascii(lifecycle[1].name), "runtime.startup.cancel");
    EXPECT_EQ(Ascii(manifest[0].name), "source.pdfDocument.editor.open");
    EXPECT_EQ(Ascii(manifest[manifestCount - 1].name), "workspace.scene.position.10");
    for (std::uint32_t index = 0; index < lifecycleCount; ++index)
    {
        // The lifecycle rows carry the single flag 0x040, which no manifest row has: the bit
        // counts further down expect 0 for it.
        EXPECT_EQ(lifecycle[index].flags, 0x040u);
        EXPECT_EQ(lifecycle[index].minimumOrigin, 2u);
        EXPECT_EQ(Ascii(lifecycle[index].domain), "AutomationLifecycle");
        EXPECT_TRUE(IsLifecycleCommand(lifecycle[index].id));
    }
    EXPECT_EQ(Ascii(Row("runtime.shutdown.request").title), "Request Runtime Shutdown");
}

TEST(CommandCatalog, FindsInternalRowsByNameAndIdThoughTheyAreNeverEnumerated)
{
    // An internal row is reached by id or by name, and both ways must lead to the same object.
    const OrvexAutomationCommandDescriptor* byId = FindCommandDescriptor(0xE1000001u);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(Ascii(byId->name), "internal.core.domainMutation");
    EXPECT_EQ(FindCommandDescriptorByName(L"internal.core.domainMutation"), byId);
    EXPECT_EQ(byId->flags, 0u);
    EXPECT_FALSE(IsLifecycleCommand(byId->id));
    for (const auto* row : Manifest())
    {
        EXPECT_NE(Ascii(row->name).rfind("internal.", 0), 0u) << Ascii(row->name);
    }
    // Zero and an unassigned id both give null, so callers have to check the result before using
    // it.
    EXPECT_EQ(FindCommandDescriptor(0), nullptr);
    EXPECT_EQ(FindCommandDescriptor(0xDEADBEEFu), nullptr);
}

TEST(CommandCatalog, NameLookupIsExactCodeUnitByCodeUnit)
{
    const OrvexAutomationCommandDescriptor& scene = Row("scene.clone");
    EXPECT_EQ(FindCommandDescriptor(scene.id), &scene);
    // Near misses around one real name: other capitals, a trailing space, a shorter and a longer
    // name, the empty text, and a last character that does not fit in one UTF-16 unit.
    for (const std::wstring& near :
         {std::wstring(L"Scene.clone"), std::wstring(L"scene.Clone"), std::wstring(L"scene.clone "),
          std::wstring(L"scene"), std::wstring(L"scene.clone.more"), std::wstring(L"scene.clon"), std::wstring(L""),
          std::wstring(L"scene.clon\U0001F600")})
    {
        EXPECT_EQ(FindCommandDescriptorByName(near), nullptr);
    }
    // A character above U+FFFF never equals a stored unit, even where its low bits would.
    std::wstring wide = L"scene.clone";
    // wchar_t has 32 bits here. The value is 0x10000 + 0x73 = 0x10073, and cutting it to 16 bits
    // would leave 0x0073, the letter 's'. A lookup that narrowed before comparing would wrongly
    // find scene.clone.
    wide[0] = static_cast<wchar_t>(0x10000 + L's');
    EXPECT_EQ(FindCommandDescriptorByName(wide), nullptr);
}

TEST(CommandCatalog, NamesAndIdsAreUniqueAcrossTheThreeArraysAndTextsAreNeverEmpty)
{
    std::set<std::string> names;
    std::set<std::uint32_t> ids;
    std::uint32_t count = 0;
    std::vector<const OrvexAutomationCommandDescriptor*> all = Manifest();
    const auto* lifecycle = LifecycleCommandCatalog(count);
    all.push_back(&lifecycle[0]);
    all.push_back(&lifecycle[1]);
    // `count` is reused: it held the number of lifecycle rows, whose two entries were added by
    // hand above, and now holds the number of internal ones.
    const auto* internal = InternalCommandCatalog(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        all.push_back(&internal[index]);
    }
    // 1483 manifest rows, 2 lifecycle rows and 7 internal rows.
    ASSERT_EQ(all.size(), 1492u);
    for (const auto* row : all)
    {
        EXPECT_EQ(row->size, 64u);
        // insert reports false for a value already in the set, which is how a duplicate name or id
        // is caught.
        EXPECT_TRUE(names.insert(Ascii(row->name)).second) << Ascii(row->name);
        EXPECT_TRUE(ids.insert(row->id).second) << Ascii(row->name);
        for (const char16_t* text : {row->name, row->title, row->category, row->group, row->lane, row->domain})
        {
            EXPECT_FALSE(Ascii(text).empty()) << Ascii(row->name);
        }
        // 53 is the upper limit for the length of a name; a longer one added to the table fails
        // here.
        EXPECT_LE(Ascii(row->name).size(), 53u);
        // Both lookups must come back to this very row, so the comparison is by address and covers
        // the complete catalog.
        EXPECT_EQ(FindCommandDescriptor(row->id), row);
        EXPECT_EQ(FindCommandDescriptorByName(Wide(Ascii(row->name))), row);
    }
}

TEST(CommandCatalog, FlagBitsKindsLanesDomainsAndCategoriesCountAsTheCatalogDefinesThem)
{
    const auto manifest = Manifest();
    // Rows are counted once for each bit they carry, so the numbers overlap and do not add up to
    // 1483. Bit 0x080 is set on all 1483 manifest rows. The counts are taken after loading, so
    // they include the trigger bits added then.
    const std::map<std::uint32_t, std::size_t> expectedBits = {{0x001, 794}, {0x002, 738}, {0x004, 738}, {0x008, 722},
                                                               {0x010, 350}, {0x020, 16},  {0x040, 0},   {0x080, 1483},
                                                               {0x100, 660}, {0x200, 564}, {0x400, 115}};
    for (const auto& [bit, expected] : expectedBits)
    {
        std::size_t found = 0;
        for (const auto* row : manifest)
        {
            found += (row->flags & bit) != 0 ? 1 : 0;
        }
        EXPECT_EQ(found, expected) << "bit 0x" << std::hex << bit;
    }
    std::map<std::uint32_t, std::size_t> values;
    std::map<std::uint32_t, std::size_t> kinds;
    std::map<std::string, std::size_t> lanes;
    std::map<std::string, std::size_t> domains;
    std::set<std::string> categories;
    for (const auto* row : manifest)
    {
        ++values[row->flags];
        ++kinds[row->minimumOrigin];
        ++lanes[Ascii(row->lane)];
        ++domains[Ascii(row->domain)];
        categories.insert(Ascii(row->category));
    }
    // Pins whole flag values, since two rows could swap a bit without changing the counts per bit.
    // The two tables agree: bit 0x400 occurs in 0x78F, 0x686 and 0x69E, which gives 107 + 7 + 1 =
    // 115, and bit 0x020 in 0x1BF and 0x3BF, which gives 15 + 1 = 16.
    const std::map<std::uint32_t, std::size_t> expectedValues = {
        {0x080, 540}, {0x38F, 439}, {0x090, 112}, {0x78F, 107}, {0x19F, 91}, {0x091, 87},
        {0x09F, 25},  {0x08F, 17},  {0x09E, 17},  {0x1BF, 15},  {0x286, 9},  {0x686, 7},
        {0x18F, 6},   {0x081, 6},   {0x08E, 2},   {0x3BF, 1},   {0x19E, 1},  {0x69E, 1}};
    EXPECT_EQ(values, expectedValues);
    // Each row has one origin, one lane and one domain, so these three maps each add up to 1483,
    // here 69 + 768 + 646. A new row has to be added to one entry in each of them.
    EXPECT_EQ(kinds, (std::map<std::uint32_t, std::size_t>{{1, 69}, {2, 768}, {4, 646}}));
    const std::map<std::string, std::size_t> expectedLanes = {
        {"L-CORE", 696},   {"L-MOTION", 148},        {"L-REPLAY", 125},        {"L-OUTPUT-BASE", 102},
        {"L-GUEST", 81},   {"L-BROWSER", 78},        {"L-MEDIA-DECODE", 65},   {"L-SCRIPT-TALLY", 45},
        {"L-AUDIO", 33},   {"L-REMOTE-CONTROL", 30}, {"L-TRANSITION-TR0", 28}, {"L-INTEGRATIONS", 22},
        {"L-EDIT-X0", 15}, {"L-GRAPHICS", 6},        {"L-CAMERA-CAPTURE", 5},  {"L-GAME-CAPTURE", 3},
        {"L-MEDIA", 1}};
    EXPECT_EQ(lanes, expectedLanes);
    const std::map<std::string, std::size_t> expectedDomains = {{"CORE", 629},
                                                                {"MT1-MOTION", 148},
                                                                {"R0", 120},
                                                                {"O0", 102},
                                                                {"W1-GUEST", 81},
                                                                {"TOOLS", 66},
                                                                {"M1-MEDIA", 65},
                                                                {"OBROWSER", 58},
                                                                {"ScriptTally", 45},
                                                                {"A0", 33},
                                                                {"RemoteControl", 30},
                                                                {"TR0", 28},
                                                                {"CHAT", 17},
                                                                {"X0", 15},
                                                                {"B1", 13},
                                                                {"E1", 7},
                                                                {"MOTION", 6},
                                                                {"REPLAY", 5},
                                                                {"C1-CAMERA", 5},
                                                                {"I1-INTEGRATIONS", 4},
                                                                {"C1-GAME", 3},
                                                                {"M1", 1},
                                                                {"B1-BROWSER", 1},
                                                                {"INTEGRATIONS", 1}};
    EXPECT_EQ(domains, expectedDomains);
    EXPECT_EQ(categories.size(), 53u);
    // Viewer rows are queries.
    for (const auto* row : manifest)
    {
        if (row->minimumOrigin == 1)
        {
            const std::string name = Ascii(row->name);
            // The size comparison comes first because the subtraction is unsigned: for a name
            // shorter than the suffix it would wrap around, and compare would throw.
            const auto endsWith = [&](const std::string& suffix) {
                return name.size() >= suffix.size() &&
                       name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            };
            EXPECT_TRUE(endsWith(".get") || endsWith(".list") || endsWith(".getState") || endsWith(".search")) << name;
        }
    }
}

TEST(CommandCatalog, TheNonConcurrentRowsAreTheRecordingStreamingAndSwitcherCommands)
{
    std::set<std::string> nonConcurrent;
    for (const auto* row : Manifest())
    {
        if ((row->flags & ORVEX_AUTOMATION_COMMAND_NON_CONCURRENT) != 0)
        {
            nonConcurrent.insert(Ascii(row->name));
        }
    }
    // Compares the complete set, so a command that gains or loses the flag fails here by name,
    // whatever its place in the table.
    EXPECT_EQ(nonConcurrent,
              (std::set<std::string>{"auto_switcher.start", "auto_switcher.stop", "externaloutput.start",
                                     "externaloutput.stop", "externaloutput.toggle", "ptz.device.test",
                                     "recording.start", "recording.stop", "recording.toggle", "replay.record.save",
                                     "replay.record.start", "replay.record.stop", "replay.record.toggle",
                                     "stream.start", "stream.stop", "stream.toggle"}));
}

// The 32-bit FNV-1a hash: XOR first, then multiply, with the product wrapping at 32 bits. Swapping
// the two steps gives a different hash. Reading the bytes as unsigned keeps values from 0x80 up
// from being sign-extended.
std::uint32_t Fnv1a(const std::string& text)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (const unsigned char byte : text)
    {
        hash = (hash ^ byte) * 0x01000193u;
    }
    return hash;
}

// Reads the first four digest bytes as a little-endian number: 12 34 56 78 in hexadecimal becomes
// 0x78563412. The casts come before the shifts because a byte of 0x80 or more, promoted to int,
// would not fit when shifted by 24.
std::uint32_t Sha256Prefix(const std::string& text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
           static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
}

// Ids are data, never computed; the rules they follow are a check on the table.
TEST(CommandCatalog, ManifestIdsFollowTheHashRulesTheTableGivesThem)
{
    // The rules are tried in a fixed order and a row counts for the first that matches, so the
    // groups do not overlap: 820 + 258 + 322 rows follow a rule and 83 follow none, together 1483.
    std::size_t fnv = 0;
    std::size_t crc = 0;
    std::size_t sha = 0;
    std::set<std::string> none;
    for (const auto* row : Manifest())
    {
        const std::string name = Ascii(row->name);
        if (Fnv1a(name) == row->id)
        {
            ++fnv;
        }
        else if (static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()))) == row->id)
        {
            ++crc;
        }
        else if (Sha256Prefix(name) == row->id)
        {
            ++sha;
        }
        else
        {
            none.insert(name);
        }
    }
    EXPECT_EQ(fnv, 820u);
    EXPECT_EQ(crc, 258u);
    EXPECT_EQ(sha, 322u);
    // The 25 exceptions outside the "obrowser." names. The loop below adds the other 58 from the
    // catalog itself, which makes the 83 expected at the end. A new command whose id follows no
    // rule has to be listed here.
    std::set<std::string> expected = {"scene.clone",
                                      "virtualCamera.status.get",
                                      "virtualCamera.start",
                                      "virtualCamera.stop",
                                      "virtualCamera.toggle",
                                      "output.profile.zadoRud.set",
                                      "guest.chat.link.obrowser.open",
                                      "guest.host.duzedazuzUziv.set",
                                      "guest.participant.duzedazuzUziv.set",
                                      "replay.quad.off",
                                      "replay.quad.on",
                                      "replay.quad.toggle",
                                      "tally.list.get",
                                      "tally.mapping.delete",
                                      "tally.mapping.set",
                                      "tally.state.get",
                                      "tally.targetDevice.set",
                                      "tally.test",
                                      "tally.window.open",
                                      "source.videoCapture.properties.activation.toggle",
                                      "source.videoCapture.properties.save",
                                      "studio.mode.options.set",
                                      "source.obrowserCapture.create",
                                      "source.obrowserCapture.settings.set",
                                      "source.obrowserCapture.settings.get"};
    // Every built-in browser command ("obrowser.*") follows none of the rules.
    for (const auto* row : Manifest())
    {
        const std::string name = Ascii(row->name);
        if (name.rfind("obrowser.", 0) == 0)
        {
            expected.insert(name);
        }
    }
    EXPECT_EQ(none, expected);
    EXPECT_EQ(none.size(), 83u);
    // Compares only the upper 24 bits; the low byte of the id is left open.
    EXPECT_EQ(Row("replay.quad.off").id & 0xFFFFFF00u, 0xE401D000u);
    EXPECT_EQ(Row("studio.mode.options.set").id, 0xE1000008u);
    // The loop above visits manifest rows only, so this internal row is checked separately; its id
    // does follow the first rule.
    EXPECT_EQ(Fnv1a("internal.link.qr.encode"), Row("internal.link.qr.encode").id);
}

TEST(SupportsTriggerCommand, ExcludesQueriesTallyAndScriptEditingAndAcceptsThePayloadBuildersNames)
{
    struct Case
    {
        const char16_t* name;
        bool supported;
    };
    // The script rows show that the decision goes by the whole name and not by its first part:
    // save, delete and duplicate are refused, while run is accepted. Matching is exact, so a
    // different capital, a trailing space or an empty name is refused.
    const Case cases[] = {
        {u"scene.clone", true},
        {u"stream.start", true},
        {u"guest.move.onscreen", true},
        {u"screenshot.anything.at.all", true},
        {u"source.pdfDocument.page.next", true},
        {u"trigger.execute", false},
        {u"recording.status.get", false},
        {u"imageSequence.getState", false},
        {u"source.types.list", false},
        {u"tally.test", false},
        {u"tally.mapping.set", false},
        {u"script.save", false},
        {u"script.delete", false},
        {u"script.duplicate", false},
        {u"script.run", true},
        {u"audio.master.mute", false},
        {u"Scene.clone", false},
        {u"scene.clone ", false},
        {u"", false},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(SupportsTriggerCommand(entry.name), entry.supported) << Ascii(entry.name);
    }
}

TEST(CommandCatalog, TriggerBitsOfTheComputedRowsAreAddedAtLoad)
{
    // 0x18F is 0x100 + 0x080 + 0x00F, while 0x09F is 0x080 + 0x010 + 0x00F and lacks 0x100. That
    // matches the table above, which accepts scene.clone and refuses audio.master.mute.
    EXPECT_EQ(Row("scene.clone").flags, 0x18Fu);
    EXPECT_EQ(Row("audio.master.mute").flags, 0x09Fu);
    EXPECT_EQ(Row("source.types.list").flags, 0x78Fu);
    ASSERT_EQ(Detail::kComputedTriggerRowCount, 131u);
    std::size_t withBit = 0;
    for (std::size_t index = 0; index < Detail::kComputedTriggerRowCount; ++index)
    {
        // kComputedTriggerRows holds positions in the manifest array, not ids, so it has to be
        // kept in step with the order of the rows.
        const OrvexAutomationCommandDescriptor& row = Detail::g_manifestCommands[Detail::kComputedTriggerRows[index]];
        const bool bit = (row.flags & ORVEX_AUTOMATION_COMMAND_TRIGGER) != 0;
        EXPECT_EQ(bit, SupportsTriggerCommand(DescriptorName(row))) << Ascii(row.name);
        withBit += bit ? 1 : 0;
    }
    // 89 of the 131 rows get the bit and 42 do not. The loop alone would still pass if the rule
    // and the flags changed together; the total notices that.
    EXPECT_EQ(withBit, 89u);
}

// The computation runs in the library's static initialization, where a failure would
// end the host at load: it must not allocate at all.
TEST(CommandCatalog, ComputingTheTriggerBitsAllocatesNothing)
{
    namespace Counted = Orvex::Tests::CountedAllocations;
    // The counter belongs to this thread, so allocations made elsewhere in the process do not
    // disturb the difference.
    const std::uint64_t before = Counted::OnThisThread();
    // The bits were already applied at load, so this is a second run. The flags checked afterwards
    // are the same as before, which shows that repeating it changes nothing.
    Detail::ApplyComputedTriggerBits();
    EXPECT_EQ(Counted::OnThisThread() - before, 0u);
    EXPECT_EQ(Row("scene.clone").flags, 0x18Fu);
}

// ---- the generator ----

namespace fs = std::filesystem;

// Without the environment variable the path is empty, and the table is then looked for relative to
// the working directory.
fs::path SourceRoot()
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    return root != nullptr ? fs::path(root) : fs::path();
}

// A file that cannot be opened gives an empty list instead of an error; the generator test notices
// that through its minimum number of lines.
std::vector<std::string> TableLines()
{
    std::ifstream stream(SourceRoot() / "automation/catalog/commands.tsv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Gives the number of lines when nothing matches, so callers must compare the result with
// lines.size() before indexing. The prefixes end in a tab so that position 1 does not also match
// 10 or 100.
std::size_t FirstRow(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (std::size_t index = 0; index < lines.size(); ++index)
    {
        if (lines[index].rfind(prefix, 0) == 0)
        {
            return index;
        }
    }
    return lines.size();
}

// Empty cells in the middle are kept, but an empty last cell after a trailing tab is dropped. Join
// therefore restores a line exactly only when its last cell holds something.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream stream(line);
    for (std::string cell; std::getline(stream, cell, '\t');)
    {
        cells.push_back(cell);
    }
    return cells;
}

std::string Join(const std::vector<std::string>& cells)
{
    std::string line;
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        line += (index == 0 ? "" : "\t") + cells[index];
    }
    return line;
}

// Runs the generator on the lines; its exit status and what it wrote to stderr.
int Generate(const std::vector<std::string>& lines, std::string& diagnostics)
{
    Orvex::Tests::TemporaryFolder folder;
    const fs::path table = folder.Path() / "commands.tsv";
    {
        // The inner block closes the stream, so the table is completely written before the
        // generator opens it.
        std::ofstream out(table);
        for (const std::string& line : lines)
        {
            out << line << '\n';
        }
    }
    const fs::path output = folder.Path() / "out.cpp";
    const fs::path log = folder.Path() / "log.txt";
    // The command goes through a shell: the quotes keep paths with spaces in one piece, and the
    // redirection puts the diagnostics into a file that can be read back.
    const std::string command = std::string("\"") + ORVEX_TEST_PYTHON + "\" \"" + ORVEX_TEST_COMMAND_CATALOG_GENERATOR +
                                "\" \"" + table.string() + "\" \"" + output.string() + "\" 2>\"" + log.string() + "\"";
    const int status = std::system(command.c_str());
    std::ifstream logStream(log);
    std::ostringstream text;
    text << logStream.rdbuf();
    diagnostics = text.str();
    // -1 stands for a run that did not exit normally, such as one ended by a signal. It cannot be
    // mistaken for an exit status, which is between 0 and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandCatalogGenerator, AcceptsTheTableAndRefusesDuplicatesGapsAndMissingRows)
{
    const std::vector<std::string> lines = TableLines();
    ASSERT_GT(lines.size(), 1492u);
    std::string diagnostics;
    // The unchanged table has to pass first; otherwise the refusals below could have a cause other
    // than the planted fault.
    ASSERT_EQ(Generate(lines, diagnostics), 0) << diagnostics;

    const std::size_t first = FirstRow(lines, "manifest\t1\t");
    const std::size_t second = FirstRow(lines, "manifest\t2\t");
    ASSERT_LT(second, lines.size());

    struct Fault
    {
        const char* what;
        std::vector<std::string> table;
        const char* diagnostic;
    };
    // Each block changes a fresh copy of the table in one place and names a part of the message
    // that the change must produce. In a row, cell 1 is the position, cell 2 the name and cell 3
    // the id.
    std::vector<Fault> faults;
    {
        auto table = lines;
        auto cells = Cells(table[second]);
        cells[2] = Cells(table[first])[2];
        table[second] = Join(cells);
        faults.push_back({"a repeated name", table, "the name"});
    }
    {
        auto table = lines;
        auto cells = Cells(table[second]);
        cells[3] = Cells(table[first])[3];
        table[second] = Join(cells);
        faults.push_back({"a repeated id", table, "the id"});
    }
    {
        auto table = lines;
        // Removing position 2 also breaks the numbering, but the expected text is the one about
        // the number of rows, now 1482.
        table.erase(table.begin() + static_cast<std::ptrdiff_t>(second));
        faults.push_back({"a missing row", table, "rows instead of 1483"});
    }
    {
        auto table = lines;
        auto cells = Cells(table[second]);
        // The positions now run 1, 3, 3: the number of rows is still right, and only the numbering
        // is wrong.
        cells[1] = "3";
        table[second] = Join(cells);
        faults.push_back({"a position gap", table, "without a gap"});
    }
    for (const Fault& fault : faults)
    {
        // The status alone is not enough, since a Python script that dies of an uncaught exception
        // also exits with 1. The text looked for below shows that the generator refused the table
        // for the intended reason.
        EXPECT_EQ(Generate(fault.table, diagnostics), 1) << fault.what;
        EXPECT_NE(diagnostics.find(fault.diagnostic), std::string::npos) << fault.what << ": " << diagnostics;
    }
}

// ---- loading the library ----

// The help catalog is constant data in the library's image: a fresh copy of the shared
// library (under another name, so its initializers run again, here, inside dlopen)
// loads without one allocation, and a help query afterwards counts its own.
TEST(HelpCatalogLoad, LoadingTheLibraryAllocatesNothingForHelp)
{
    namespace Counted = Orvex::Tests::CountedAllocations;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("orvex-help-load-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path copy = folder / "libOrvexAutomationCopy.so";
    fs::copy_file(ORVEX_TEST_AUTOMATION_LIBRARY, copy, fs::copy_options::overwrite_existing);
    const std::uint64_t beforeLoad = Counted::OnThisThread();
    // RTLD_NOW resolves all symbols inside this call, so that work falls within the measured span.
    // RTLD_LOCAL keeps the copy's symbols from being used by libraries loaded later.
    void* library = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The difference is taken before the assertions, whose own messages could allocate.
    const std::uint64_t loading = Counted::OnThisThread() - beforeLoad;
    ASSERT_NE(library, nullptr) << ::dlerror();
    EXPECT_EQ(loading, 0u);
    ::dlclose(library);
    fs::remove_all(folder);

    const std::uint64_t beforeQuery = Counted::OnThisThread();
    const std::string document = Orvex::Native::Automation::Help::Article("faq.md");
    // Exactly one allocation, so the article must be put together in a single buffer that never
    // grows. It also proves that the counter is working, which the zero above cannot show.
    EXPECT_EQ(Counted::OnThisThread() - beforeQuery, 1u);
    EXPECT_FALSE(document.empty());
}

} // namespace
