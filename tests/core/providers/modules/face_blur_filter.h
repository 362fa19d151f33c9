#pragma once

// The selected-face blur filter as a provider declares it: the asset id of the node's
// face analysis and the face selection, two text parameters only the face list edits.
#if defined(TP_FACE_BLUR)
[[maybe_unused]] OrvexFilterProviderParameterDefinition FaceListText(const char16_t* id)
{
    OrvexFilterProviderParameterDefinition definition{};
    definition.size = sizeof(definition);
    definition.id = id;
    definition.label = id;
    definition.kind = 3;
    definition.defaultText = u"";
    definition.editorFlags = 16;
    return definition;
}

const OrvexFilterProviderParameterDefinition kFaceBlurParameters[] = {
    FaceListText(u"analysis_asset"),
    FaceListText(u"selected_faces"),
};
#endif
