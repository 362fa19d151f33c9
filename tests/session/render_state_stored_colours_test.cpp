// A preview colour that is not a colour, as a running session meets it: refused when it
// is written, and drawn in its default when an older file holds it, while the first
// refresh still publishes the workspace.

#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;

// The UPDATE statement below spells this key a second time as narrow text. The two must change
// together: an UPDATE that matches no row still succeeds, and the test would then run on a valid
// colour.
constexpr wchar_t kGuideColour[] = L"preview.guides.grid-10.color";

// Two sessions run one after the other on the same folder. The first stores a valid colour and is
// refused a bad one, the file is then altered from outside, and the second session opens it and
// renders.
TEST(RenderStateStoredColours, AColourThatDoesNotParseIsRefusedWhenWrittenAndDrawnInItsDefaultWhenStored)
{
    Orvex::Tests::TemporaryFolder folder;
    {
        // The inner block ends this session before its database is changed and opened again.
        ApplicationSession first({DatabaseArgument(folder)}, CoreAndGraphicsRows());
        ASSERT_NE(first.CoreSession(), nullptr);
        Core::CoreSession& core = *first.CoreSession();
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        // Gives the file a collection and a layout, which the second session needs for a render
        // state with a layout id.
        ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        ASSERT_TRUE(core.SetSettingValue(kGuideColour, Core::SettingValue::Text(L"#FF0000")).Succeeded());

        // Three digits are not taken as a short form of #FF0000. The refusal must also leave the
        // earlier value in place, which the read after it checks.
        const Core::CoreResult refused = core.SetSettingValue(kGuideColour, Core::SettingValue::Text(L"#F00"));
        EXPECT_EQ(static_cast<std::uint32_t>(refused.code), 6u);
        EXPECT_EQ(refused.message, L"A preview guide setting could not be applied.");
        Core::SettingValue kept;
        ASSERT_TRUE(core.GetSettingValue(kGuideColour, kept).Succeeded());
        EXPECT_EQ(kept.textValue, L"#FF0000");
        // The row has to be in the file for the UPDATE below to have something to change.
        ASSERT_TRUE(core.CommitSettings().Succeeded());
        first.BeginDestroy();
    }
    // What a file written before the check may hold.
    const std::string statement = "sqlite3 '" + (folder.Path() / "core.db").string() +
                                  "' \"UPDATE core_settings SET text_value = '#F00' WHERE key = "
                                  "'preview.guides.grid-10.color';\"";
    // Runs the sqlite3 command-line tool through the shell, so the test needs it installed on the
    // machine.
    ASSERT_EQ(std::system(statement.c_str()), 0);

    // Opened once the first session has ended, so the events counted below come from the second
    // session alone.
    ScopedCapture capture;
    ApplicationSessionTables rows = CoreAndGraphicsRows();
    AppendRenderStateRows(rows);
    ApplicationSession session({DatabaseArgument(folder)}, std::move(rows));
    // The file opens: the stored text is not refused on reading.
    ASSERT_NE(session.CoreSession(), nullptr) << session.Outcome().coreStartupMessage.size();
    ASSERT_NE(session.GraphicsSession(), nullptr) << session.Outcome().graphicsStartupMessage;
    EXPECT_TRUE(session.Outcome().startupContentNotice.empty());
    // The bad colour is neither a startup notice nor a crash report; its one trace is the
    // RenderState event read further down.
    EXPECT_TRUE(capture->Reports().empty());
    Graphics::GraphicsSession& graphics = *session.GraphicsSession();
    // The state handed over at startup is taken in by the render thread, so two more frames must
    // be out before it is read back.
    ASSERT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
    const Graphics::SceneRenderState state = Graphics::GraphicsSessionRenderStateProbe::Committed(graphics);
    EXPECT_TRUE(state.generationSet);
    EXPECT_FALSE(state.layoutId.empty());
    // Asserted because the guide is read by position next. The guide with the bad colour keeps its
    // place in the list.
    ASSERT_EQ(state.previewGuides.size(), 16u);
    EXPECT_EQ(state.previewGuides[10].kind, L"grid-10");
    // This is the default #66818CF8 read as one hexadecimal number, not a colour made from the
    // stored #F00.
    EXPECT_EQ(state.previewGuides[10].color, 0x66818CF8u);
    const std::vector<RecordedEvent> events = capture->Events(L"RenderState");
    // A single event, which names both the setting and the default drawn in its place.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].message.find(kGuideColour), std::wstring::npos);
    EXPECT_NE(events[0].message.find(L"#66818CF8"), std::wstring::npos);
    session.BeginDestroy();
}

} // namespace
