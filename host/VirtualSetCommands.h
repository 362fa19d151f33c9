#pragma once

// The layered set commands of the headless host: the library of virtual sets or
// multilayer layouts, and placing one in the program scene. Part of Main.cpp's
// command table: included inside its unnamed namespace after the workspace job
// helpers (RunWorkspaceJob, ReadJsonString, ViewText), which these use.

constexpr std::uint32_t VirtualSetJobKind = 90;
constexpr std::uint32_t VirtualSetListSubKind = 1;
constexpr std::uint32_t VirtualSetPlaceSubKind = 24;
constexpr std::size_t VirtualSetIdsShown = 3;

// Prints how many sets of KIND ("multilayer" or "virtual") the library lists and the
// first few ids.
void VirtualSetsCommand(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    const bool multilayer = arguments[0] == u"multilayer";
    if (!multilayer && arguments[0] != u"virtual")
    {
        Print("virtual sets: KIND is multilayer or virtual");
        return;
    }
    OrvexRuntimeWorkspaceJobArgs args = WorkspaceJobRecord(VirtualSetJobKind, VirtualSetListSubKind);
    args.number72 = multilayer ? 1 : 0;
    RunWorkspaceJob(runtime, args,
                    [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                    {
                        const std::string json = ViewText(snapshot.detailText);
                        std::vector<std::string> ids;
                        std::size_t from = 0;
                        std::string id;
                        while (ReadJsonString(json, "{\"Id\":", from, id))
                        {
                            ids.push_back(id);
                        }
                        std::string line = "  " + std::to_string(ids.size()) + " sets";
                        for (std::size_t index = 0; index < ids.size() && index < VirtualSetIdsShown; ++index)
                        {
                            line += (index == 0 ? ": " : ", ") + ids[index];
                        }
                        Print(line);
                    });
}

// Places the set SET-ID (a library id or name) as the layered source "Layered 1" in
// the program scene of the active layout.
void PlaceLayeredCommand(OrvexRuntimeHandle runtime, const HostArguments& arguments)
{
    OrvexRuntimeOwnedString collection{};
    OrvexRuntimeOwnedString layout{};
    const bool haveIds = Report("active workspace ids", orvex_runtime_core_get_active_workspace_ids(
                                                            runtime, &collection, &layout)) ==
                         ORVEX_RUNTIME_STATUS_SUCCESS;
    const std::u16string layoutId = haveIds && layout.data != nullptr ? std::u16string(layout.data, layout.length)
                                                                      : std::u16string();
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);
    OrvexRuntimeStudioTransitionSnapshot studio{};
    studio.size = sizeof(studio);
    if (Report("studio state", orvex_runtime_studio_transition_snapshot(runtime, &studio)) !=
        ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        return;
    }
    const std::u16string sceneId = ViewText16(studio.programSceneId);
    orvex_runtime_studio_transition_snapshot_dispose(&studio);
    if (layoutId.empty() || sceneId.empty())
    {
        Print("place layered: no active layout with a program scene");
        return;
    }
    const std::u16string setId = arguments[0];
    const std::u16string name = u"Layered 1";
    const bool multilayer = setId.starts_with(u"builtin-multilayer-");
    OrvexRuntimeWorkspaceJobArgs args = WorkspaceJobRecord(VirtualSetJobKind, VirtualSetPlaceSubKind);
    args.text8 = sceneId.c_str();
    args.text16 = setId.c_str();
    args.text24 = layoutId.c_str();
    args.text32 = name.c_str();
    args.number72 = multilayer ? 1 : 0;
    RunWorkspaceJob(runtime, args,
                    [](const OrvexRuntimeWorkspaceJobSnapshot& snapshot)
                    { Print("  source " + ViewText(snapshot.resultId)); });
}
