/*
 * Manages the named data fields of a document and their links to nodes. A node points to a field
 * by id, and elements whose kind allows it also store the field's key as a property, so a changed
 * key has to be written in both places. The public edits lock the mutex, check the request, change
 * the fields and nodes, and end in a shared commit step. Subtitle templates have a fixed text
 * field that cannot be removed, hidden or renamed.
 */
#include "foundation/text/CodePointCase.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

// One above the highest order in use, not the number of fields: orders 0, 1 and 5 give 6, so a new
// field sorts last even when there are gaps.
std::uint32_t NextDataFieldOrder(const std::vector<MotionTemplateDocumentDataFieldRecord>& fields)
{
    if (fields.empty())
        return 0;
    std::uint32_t highest = 0;
    for (const MotionTemplateDocumentDataFieldRecord& field : fields)
        highest = std::max(highest, field.Order);
    return highest + 1;
}

std::wstring BoundSourceName(const MotionTemplateDocumentNodeRecord& node)
{
    return node.Name.empty() ? std::wstring(L"Selected Element") : node.Name;
}

// Writes the field's key into an element's DataField property where its kind has one.
void SetNodeDataFieldProperty(MotionTemplateDocumentNodeRecord& node, const std::wstring& key)
{
    // Other nodes are linked by DataFieldId alone, so returning here loses nothing.
    if (node.Kind != MotionTemplateDocumentNodeKind::Element ||
        !MotionTemplateElementPropertyIsAllowedForElementKind(node.ElementKind,
                                                              MotionTemplateElementPropertyKey::DataField))
        return;
    UpsertElementProperty(node.Properties, ElementTextProperty(MotionTemplateElementPropertyKey::DataField, key));
}

} // namespace

// Keys are never empty after this: "  Title " becomes "Title", and blank text becomes "Field".
std::wstring NormalizeDataFieldKey(std::wstring_view text)
{
    std::wstring key = TrimWhitespace(text);
    return key.empty() ? std::wstring(L"Field") : key;
}

std::wstring DataFieldDisplayName(std::wstring_view text)
{
    return NormalizeDataFieldKey(text);
}

// Compares without regard to case, so "title" is taken when "Title" exists. The candidate is
// folded once, outside the loop.
bool DataFieldKeyIsUnique(const std::vector<MotionTemplateDocumentDataFieldRecord>& fields, std::wstring_view candidate)
{
    const std::wstring folded = Core::Text::LowerCodePoints(candidate);
    return std::none_of(fields.begin(), fields.end(),
                        [&](const MotionTemplateDocumentDataFieldRecord& field)
                        { return Core::Text::LowerCodePoints(field.Key) == folded; });
}

// True only if both halves hold: the field has the fixed runtime text key, and a fixed subtitle
// element is bound to it. A field that merely shares the key stays editable.
bool MotionDataFieldIsFixedSubtitleRuntimeText(const MotionTemplateDocumentSnapshot& document,
                                               std::wstring_view fieldId)
{
    if (!MotionDocumentIsSubtitleTemplate(document) || fieldId.empty())
        return false;
    const bool keyed = std::any_of(document.DataFields.begin(), document.DataFields.end(),
                                   [&](const MotionTemplateDocumentDataFieldRecord& field) {
                                       return field.Id == fieldId && field.Key == kSubtitleTemplateRuntimeTextFieldKey;
                                   });
    return keyed && std::any_of(document.Nodes.begin(), document.Nodes.end(),
                                [&](const MotionTemplateDocumentNodeRecord& node) {
                                    return node.DataFieldId == fieldId &&
                                           MotionNodeIsFixedSubtitleTemplateElement(document, node);
                                });
}

// The pointer refers into DataFields, so it must not be used after a field is added or removed. An
// empty id means unbound and matches nothing.
MotionTemplateDocumentDataFieldRecord* MotionSession::FindDocumentDataField(const std::wstring& id)
{
    if (id.empty())
        return nullptr;
    for (MotionTemplateDocumentDataFieldRecord& field : document_.DataFields)
    {
        if (field.Id == id)
            return &field;
    }
    return nullptr;
}

// Renumbers the fields from 0 without gaps. Fields C, B and A with orders 4, 1 and 1 become A 0, B
// 1 and C 2, as equal orders are settled by key.
void MotionSession::NormalizeDataFieldOrder()
{
    std::vector<MotionTemplateDocumentDataFieldRecord*> fields;
    // Pointers are sorted, not the records, so the fields keep their places in the document and
    // only their Order values change.
    for (MotionTemplateDocumentDataFieldRecord& field : document_.DataFields)
        fields.push_back(&field);
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto* left, const auto* right)
                     {
                         if (left->Order != right->Order)
                             return left->Order < right->Order;
                         return left->Key < right->Key;
                     });
    for (std::size_t index = 0; index < fields.size(); ++index)
        fields[index]->Order = static_cast<std::uint32_t>(index);
}

// Links an element that carries text, an image or a QR code to a data field. It takes no lock and
// commits nothing, which AddElementLocked does around it. Nodes that need no field return OK, so
// the caller need not check the kind first.
MotionResult MotionSession::ExposeDocumentNodeData(MotionTemplateDocumentNodeRecord& node)
{
    if (node.Kind != MotionTemplateDocumentNodeKind::Element || MotionDocumentIsSubtitleTemplate(document_))
        return OkMotionResult();
    const std::wstring kind = NormalizeMotionTemplateElementKind(node.ElementKind);
    const bool image = MotionTemplateElementKindIsImageLike(kind);
    if (!image && !MotionTemplateElementKindIsTextLike(kind) && !MotionTemplateElementKindIsQrCode(kind))
        return OkMotionResult();
    const std::wstring sourceName = node.Name.empty() ? std::wstring(L"Element") : node.Name;
    std::wstring key;
    // A field already linked is refreshed, but its key and default value are kept. If the id no
    // longer matches a field, a new one is created as for an unlinked node.
    if (MotionTemplateDocumentDataFieldRecord* field = FindDocumentDataField(node.DataFieldId))
    {
        field->SourceName = sourceName;
        field->Kind = image ? L"Image" : L"Text";
        field->RuntimeVisible = true;
        field->Exposed = true;
        key = field->Key;
    }
    else
    {
        const std::wstring base = NormalizeDataFieldKey(node.Name.empty() ? kind : node.Name);
        key = base;
        if (!DataFieldKeyIsUnique(document_.DataFields, key))
        {
            // Numbers are tried from 1 upwards: if "Title" and "Title 1" are taken, the result is
            // "Title 2".
            for (std::uint32_t index = 1;; ++index)
            {
                key = base + L" " + std::to_wstring(index);
                if (DataFieldKeyIsUnique(document_.DataFields, key))
                    break;
                // Stops before the index wraps to 0, which would make the search run forever.
                if (index == std::numeric_limits<std::uint32_t>::max())
                {
                    key = base + L" " + std::to_wstring(nextDataFieldNumber_);
                    break;
                }
            }
        }
        MotionTemplateDocumentDataFieldRecord created;
        created.Id = CreateDataFieldId();
        created.Key = key;
        created.Name = NormalizeDataFieldKey(key);
        created.Kind = image ? L"Image" : L"Text";
        // The element's present image path or text becomes the default, so exposing it keeps the
        // content it already shows.
        created.DefaultValue = ElementTextOr(
            node, image ? MotionTemplateElementPropertyKey::ImagePath : MotionTemplateElementPropertyKey::Text, {});
        created.SourceName = sourceName;
        created.Order = NextDataFieldOrder(document_.DataFields);
        created.RuntimeVisible = true;
        created.Exposed = true;
        // The id must be read before the record is moved into the list on the next line.
        node.DataFieldId = created.Id;
        document_.DataFields.push_back(std::move(created));
    }
    if (MotionTemplateElementPropertyIsAllowedForElementKind(kind, MotionTemplateElementPropertyKey::DataField))
        UpsertElementProperty(node.Properties, ElementTextProperty(MotionTemplateElementPropertyKey::DataField, key));
    return OkMotionResult();
}

// Adds a field that belongs to no node yet. It is visible at run time but not exposed, and its
// source is given as "Runtime" until a node is bound to it.
MotionResult MotionSession::AddDataField(const std::wstring& key, const std::wstring& defaultValue)
{
    std::lock_guard lock(sessionMutex_);
    if (MotionDocumentIsSubtitleTemplate(document_))
        return SubtitleTemplateFixedDataFailure();
    MotionTemplateDocumentDataFieldRecord field;
    field.Id = CreateDataFieldId();
    field.Key = NormalizeDataFieldKey(key);
    field.Name = NormalizeDataFieldKey(field.Key);
    field.Kind = L"Text";
    field.DefaultValue = defaultValue;
    field.SourceName = L"Runtime";
    field.Order = NextDataFieldOrder(document_.DataFields);
    field.RuntimeVisible = true;
    field.Exposed = false;
    document_.DataFields.push_back(std::move(field));
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::RemoveDataField(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    if (FindDocumentDataField(id) == nullptr)
        return Refusal(L"native.0f59acf4a98f5b14");
    // Checked while the field still exists, because the test looks it up by id.
    if (MotionDataFieldIsFixedSubtitleRuntimeText(document_, id))
        return SubtitleTemplateFixedDataFailure();
    std::erase_if(document_.DataFields,
                  [&](const MotionTemplateDocumentDataFieldRecord& field) { return field.Id == id; });
    // Clears the links of nodes bound to the removed field, so no id is left pointing at nothing.
    for (MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.DataFieldId == id)
            node.DataFieldId.clear();
    }
    // Closes the gap left by the removal: orders 0, 1, 2 without the middle field become 0, 1.
    NormalizeDataFieldOrder();
    return CommitDocumentEditLocked({});
}

MotionResult MotionSession::ToggleDataFieldVisibility(const std::wstring& id)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentDataFieldRecord* field = FindDocumentDataField(id);
    if (field == nullptr)
        return Refusal(L"native.MotionSession.4d78037e8826");
    if (MotionDataFieldIsFixedSubtitleRuntimeText(document_, id))
        return SubtitleTemplateFixedDataFailure();
    field->RuntimeVisible = !field->RuntimeVisible;
    return CommitDocumentEditLocked({});
}

// Changes key and default value together, so a caller that wants to change one must pass the
// other's present value. A blank key becomes "Field".
MotionResult MotionSession::UpdateDataField(const std::wstring& id, const std::wstring& key,
                                            const std::wstring& defaultValue)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentDataFieldRecord* field = FindDocumentDataField(id);
    if (field == nullptr)
        return Refusal(L"native.MotionSession.b7b51c78c148");
    const std::wstring newKey = NormalizeDataFieldKey(key);
    // The fixed subtitle field may get a new default value, but its key must stay the same after
    // trimming.
    if (MotionDataFieldIsFixedSubtitleRuntimeText(document_, id) && newKey != kSubtitleTemplateRuntimeTextFieldKey)
        return SubtitleTemplateFixedDataFailure();
    field->Key = newKey;
    field->Name = NormalizeDataFieldKey(newKey);
    field->DefaultValue = defaultValue;
    // Several nodes can share a field, so the new key is written to each one that refers to it.
    for (MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.DataFieldId == id)
            SetNodeDataFieldProperty(node, newKey);
    }
    return CommitDocumentEditLocked({});
}

// An empty node id means the selected node. Unlike ExposeDocumentNodeData, this works on groups
// and layers too and ends with a commit.
MotionResult MotionSession::ExposeSelectedNodeData(const std::wstring& nodeId)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* node =
        FindDocumentNode(document_, nodeId.empty() ? document_.SelectedNodeId : nodeId);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.75360c06e050");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.12e074c57076");
    if (MotionNodeIsFixedSubtitleTemplateElement(document_, *node))
        return SubtitleTemplateFixedDataFailure();
    std::wstring key;
    // Exposing a node twice reuses its field and makes it visible again, instead of adding a
    // second one.
    if (MotionTemplateDocumentDataFieldRecord* field = FindDocumentDataField(node->DataFieldId))
    {
        field->SourceName = BoundSourceName(*node);
        field->RuntimeVisible = true;
        field->Exposed = true;
        key = field->Key;
    }
    else
    {
        MotionTemplateDocumentDataFieldRecord created;
        created.Id = CreateDataFieldId();
        created.Key = NormalizeDataFieldKey(node->Name);
        created.Name = NormalizeDataFieldKey(created.Key);
        created.Kind = L"Text";
        created.SourceName = BoundSourceName(*node);
        created.Order = NextDataFieldOrder(document_.DataFields);
        created.RuntimeVisible = true;
        created.Exposed = true;
        node->DataFieldId = created.Id;
        // Copied before the record is moved away, because the property below still needs the key.
        key = created.Key;
        document_.DataFields.push_back(std::move(created));
    }
    SetNodeDataFieldProperty(*node, key);
    return CommitDocumentEditLocked({});
}

// Links a node to an existing field and replaces any earlier link. The former field stays in the
// document. Node, lock and field are checked before the first write, so a refusal leaves the old
// link intact.
MotionResult MotionSession::BindSelectedNodeData(const std::wstring& fieldId, const std::wstring& nodeId)
{
    std::lock_guard lock(sessionMutex_);
    MotionTemplateDocumentNodeRecord* node =
        FindDocumentNode(document_, nodeId.empty() ? document_.SelectedNodeId : nodeId);
    if (node == nullptr)
        return Refusal(L"native.MotionSession.8a9ebd9ac9c5");
    if (DesignerNodeLockedInHierarchy(document_, *node))
        return Refusal(L"native.MotionSession.4bc9d9748779");
    if (MotionNodeIsFixedSubtitleTemplateElement(document_, *node))
        return SubtitleTemplateFixedDataFailure();
    MotionTemplateDocumentDataFieldRecord* field = FindDocumentDataField(fieldId);
    if (field == nullptr)
        return Refusal(L"native.MotionSession.e5e7dc1b906f");
    node->DataFieldId = field->Id;
    // A field has one source name, so when several nodes share it the node bound last is the one
    // shown.
    field->SourceName = BoundSourceName(*node);
    field->RuntimeVisible = true;
    field->Exposed = true;
    SetNodeDataFieldProperty(*node, field->Key);
    return CommitDocumentEditLocked({});
}

} // namespace Orvex::Native::Motion
