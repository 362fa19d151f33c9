/*
 * Prepares a workspace in which sources already carry stored settings, so tests can ask what the
 * runtime makes of them. SetUp first points the data folder at the test's own directory, then lets
 * the base harness build the collections and scenes, then adds the sources and finally the
 * template packages. Sources pass through Saved, which turns key and value pairs into the
 * runtime's argument array and reads the new id back from a fresh snapshot. Templates take another
 * path: they are written to disk as package files, and one catalog refresh at the end makes the
 * runtime read them. The ids and paths stay in members for the tests to compare against.
 */
#pragma once

// The workspace fixture grown with saved sources of the configured kinds: capture
// sources with and without a reusable target (and with credentials that keep a target
// from being reused), playback sources with and without a file, all placed in the
// active collection's main scene through the runtime's exports. A template library of
// its own holds a motion graphic with the data fields "Name" and "Title" (1280 x 720),
// one without fields (10000 x 600), a widget with a shown and a hidden element and a
// subtitle template, written as packages and read into the runtime's catalog.

#include "tests/automation/workspace_command_harness.h"

#include "orvex/runtime/motion.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <variant>

namespace OrvexConfiguredSourceTest
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;
using OrvexWorkspaceFixture::Check;
using OrvexWorkspaceFixture::Units;

// One stored setting: a Boolean, an Int64, a Double or a Text.
struct StoredSetting
{
    std::wstring key;
    // Saved tests the alternatives in this order and takes whatever is left as text, so a further
    // alternative needs its own branch there; without one, std::get would throw
    // std::bad_variant_access.
    std::variant<bool, std::int64_t, double, std::wstring> value;
};

// The id and path members are empty until SetUp has run. A derived fixture that overrides SetUp
// has to call this one before it uses them.
class ConfiguredSourceHarness : public WorkspaceCommandHarness
{
protected:
    void SetUp() override
    {
        // The library lives below the application data folder, which the runtime reads
        // from the environment when it lists the catalog.
        environment.Set("XDG_DATA_HOME", (std::filesystem::path(database.Folder()) / "data").string());
        // The base harness must run before the sources are built: it supplies the runtime and the
        // ids main, proLayout and fadeTransition that they refer to.
        WorkspaceCommandHarness::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here. Otherwise the sources would be built on a workspace that was never
        // finished.
        if (HasFatalFailure())
        {
            return;
        }
        // Check reports a refused export by throwing; the assertion turns that into a fatal
        // failure and leaves SetUp before any template is written.
        ASSERT_NO_THROW(BuildSources());
        BuildTemplates();
    }

    // The id serves as file name and title alike: folder "Widgets" and id "chat-widget" give
    // Widgets/chat-widget.orvextemplet below the library root. The document comes by value, so
    // setting the title leaves the caller's copy alone. A failed write ends this method only, and
    // BuildTemplates goes on to the next package.
    void WritePackage(const std::filesystem::path& folder, const std::wstring& id,
                      Orvex::Native::Motion::MotionTemplateDocumentSnapshot document)
    {
        namespace Motion = Orvex::Native::Motion;
        const std::filesystem::path directory = *Motion::MotionTemplateLibraryRoot() / folder;
        std::filesystem::create_directories(directory);
        document.Title = id;
        ASSERT_FALSE(Motion::Packages::WriteDocumentPackage(directory / (id + L".orvextemplet"), document, id, id,
                                                            Orvex::Tests::FakePreview())
                         .Failed())
            << Narrow(id);
    }

    void BuildTemplates()
    {
        namespace Motion = Orvex::Native::Motion;
        Motion::MotionTemplateDocumentSnapshot lowerThird = Orvex::Tests::LayerDocument();
        lowerThird.Width = 1280;
        lowerThird.Height = 720;
        lowerThird.DataFields.push_back({L"f-name", L"Name", L"Guest name", L"Text", L"", L"", 0, true, false, {}});
        lowerThird.DataFields.push_back({L"f-title", L"Title", L"Guest title", L"Text", L"", L"", 1, true, false, {}});
        WritePackage(L"Motion Graphic", L"lower-third", lowerThird);
        Motion::MotionTemplateDocumentSnapshot banner = Orvex::Tests::LayerDocument();
        banner.Width = 10000;
        banner.Height = 600;
        WritePackage(L"Motion Graphic", L"wide-banner", banner);
        Motion::MotionTemplateDocumentSnapshot widget = Orvex::Tests::LayerDocument();
        widget.WidgetTemplate = true;
        // The two elements differ in id, name and visibility only: the badge is shown, the ticker
        // hidden. They are appended to whatever nodes LayerDocument already supplies.
        for (const auto& [id, name, visible] :
             {std::tuple{L"badge", L"Badge", true}, std::tuple{L"ticker", L"Ticker", false}})
        {
            Motion::MotionTemplateDocumentNodeRecord element = Orvex::Tests::ImageElement(id, L"", L"Text");
            element.Name = name;
            element.Width = 400;
            element.Height = 60;
            // The default properties are made for a given size, so 400 and 60 here must match the
            // Width and Height set just above.
            element.Properties = Motion::DefaultElementProperties(L"Text", 400, 60);
            element.Visible = visible;
            widget.Nodes.push_back(element);
        }
        WritePackage(L"Widgets", L"chat-widget", widget);
        WritePackage(L"Subtitle", L"captions", Orvex::Tests::LayerDocument());
        // The refresh comes last because the packages are plain files until the runtime lists
        // them; one written after this call would need another refresh.
        Check(orvex_runtime_motion_refresh_template_catalog(runtime), "template catalog");
    }

    // A new source of the provider with the settings, placed in the main scene; its id.
    std::wstring Saved(const char16_t* provider, const std::wstring& name, const std::vector<StoredSetting>& settings)
    {
        // The arguments hold raw pointers into these strings until the export is called. A deque
        // keeps its elements in place when it grows at the end; a vector would move them, and the
        // pointers taken from earlier short strings would dangle.
        std::deque<std::u16string> texts;
        std::vector<OrvexRuntimeCoreSourceSettingArg> args;
        for (const StoredSetting& setting : settings)
        {
            OrvexRuntimeCoreSourceSettingArg arg{};
            arg.size = sizeof(arg);
            arg.key = texts.emplace_back(Units(setting.key)).c_str();
            // The kind number tells the runtime which value field to read, and it follows the
            // variant's order from 1 to 4. The setting "port" with the Int64 7001 becomes kind 2
            // with int64Value 7001, while the other value fields stay zero.
            if (const bool* flag = std::get_if<bool>(&setting.value))
            {
                arg.kind = 1;
                arg.booleanValue = *flag ? 1u : 0u;
            }
            else if (const std::int64_t* integer = std::get_if<std::int64_t>(&setting.value))
            {
                arg.kind = 2;
                arg.int64Value = *integer;
            }
            else if (const double* real = std::get_if<double>(&setting.value))
            {
                arg.kind = 3;
                arg.doubleValue = *real;
            }
            else
            {
                arg.kind = 4;
                arg.textValue = texts.emplace_back(Units(std::get<std::wstring>(setting.value))).c_str();
            }
            args.push_back(arg);
        }
        const std::u16string sceneUnits = Units(main), layoutUnits = Units(proLayout), nameUnits = Units(name);
        OrvexRuntimeCoreSourceInSceneCreateSettingsArgs create{};
        create.size = sizeof(create);
        create.sceneId = sceneUnits.c_str();
        create.layoutId = layoutUnits.c_str();
        create.sourceType = provider;
        create.name = nameUnits.c_str();
        create.enabled = 1;
        // A source without settings, such as "Blank display", passes a null pointer together with
        // a count of 0.
        create.settings = args.empty() ? nullptr : args.data();
        create.settingCount = args.size();
        Check(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &create), Narrow(name).c_str());
        const Reader reader(runtime);
        // The export returns no id, so the source is looked up by name over the whole snapshot.
        // The last match wins, which means a name used twice yields the later row; if nothing
        // matches, the result is an empty string and not an exception.
        std::wstring source;
        for (std::uint64_t index = 0; index < reader.view.sourceCount; ++index)
        {
            if (OrvexWorkspaceFixture::Wide(reader.view.sources[index].name) == name)
            {
                source = OrvexWorkspaceFixture::Wide(reader.view.sources[index].id);
            }
        }
        return source;
    }

    void BuildSources()
    {
        // The explicit std::wstring and std::int64_t fix which alternative the variant holds. A
        // bare literal is a pointer, which can convert to bool, and a plain int can be ambiguous
        // between the number types.
        deskCamera = Saved(u"Camera", L"Desk camera", {{L"deviceId", std::wstring(L"cam-1")}, {L"deviceName", std::wstring(L"Desk")}});
        sideCamera = Saved(u"Camera", L"Side camera", {{L"deviceId", std::wstring(L"cam-2")}});
        microphone = Saved(u"AudioInput", L"Microphone", {{L"endpointId", std::wstring(L"mic-1")}});
        display = Saved(u"DisplayCapture", L"Main display", {{L"displayId", std::wstring(L"display-0")}});
        blankDisplay = Saved(u"DisplayCapture", L"Blank display", {});
        openSrt = Saved(u"SrtInput", L"Open SRT", {{L"host", std::wstring(L"10.0.0.2")}, {L"port", std::int64_t{7001}}});
        lockedSrt = Saved(u"SrtInput", L"Locked SRT",
                          {{L"host", std::wstring(L"10.0.0.3")}, {L"passphrase", std::wstring(L"correct horse battery")},
                           {L"encryptionKeyLength", std::int64_t{16}}});
        openPtz = Saved(u"Ptz", L"Open PTZ",
                        {{L"address", std::wstring(L"http://192.168.0.9:80")}, {L"deviceType", std::wstring(L"SonyViscaOverIp")}});
        // Here the user part sits inside the address, before the "@", whereas the open PTZ source
        // above has a plain URL.
        credentialPtz = Saved(u"Ptz", L"Credential PTZ",
                              {{L"address", std::wstring(L"admin@192.168.0.10")},
                               {L"deviceType", std::wstring(L"SonyViscaOverIp")}});
        openRtsp = Saved(u"RtspInput", L"Open RTSP", {{L"networkInputUrl", std::wstring(L"rtsp://10.0.0.5/live")}});
        openHttp = Saved(u"HttpInput", L"Open HTTP", {{L"networkInputUrl", std::wstring(L"http://10.0.0.7/a.ts")}});
        const std::filesystem::path file = std::filesystem::path(database.Folder()) / "clip.mp4";
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the source that names it is created. Its content is plain text, enough for a
        // check that the file exists but not for playback.
        std::ofstream(file) << "not decoded here";
        clipPath = file.wstring();
        clip = Saved(u"Video", L"Clip", {{L"filePath", clipPath}});
        page = Saved(u"Browser", L"Page",
                     {{L"url", std::wstring(L"https://example.com/")}, {L"pagePermissionLevel", std::int64_t{3}}});
        // The item count must match the number of paths added by the loop: 3 goes with item0Path,
        // item1Path and item2Path. The transition is the id of the saved "Soft fade" from the base
        // fixture.
        std::vector<StoredSetting> slides{{L"itemCount", std::int64_t{3}}, {L"transition", fadeTransition}};
        for (int index = 0; index < 3; ++index)
        {
            const std::filesystem::path slide =
                std::filesystem::path(database.Folder()) / ("slide" + std::to_string(index) + ".png");
            std::ofstream(slide) << "slide";
            slidePaths.push_back(slide.wstring());
            slides.push_back({L"item" + std::to_wstring(index) + L"Path", slide.wstring()});
        }
        show = Saved(u"ImageSlideShow", L"Show", slides);
    }

    // These are source ids as Saved returned them, not scene item ids.
    std::wstring deskCamera, sideCamera, microphone, display, blankDisplay, openSrt, lockedSrt, openPtz,
        credentialPtz, openRtsp, openHttp, clip;
    // clipPath holds the file path exactly as stored in the clip's setting, while page and show
    // are source ids again.
    std::wstring clipPath, page, show;
    // In slide order, so slidePaths[1] is the value stored under item1Path.
    std::vector<std::wstring> slidePaths;
    Orvex::Tests::ScopedEnvironment environment;
};

} // namespace OrvexConfiguredSourceTest
