#pragma once

// The whole-workspace view: its record filled from an owner, and its preparation from
// the session.

#include "orvex/runtime/core_domain.h"
#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// Builds every element array from the owner's source inside the owner's text scope and
// writes every field of the record but `owner`. Expects the record zeroed with size 672
// and the owner's element vectors empty.
void PopulateCoreDomainSnapshot(OwnedCoreDomainSnapshot& owner, OrvexRuntimeCoreDomainSnapshot& record);

// The whole view. A failed copy leaves the record untouched; otherwise the record is
// written over without reading it (a record that still holds an owner loses it).
OrvexRuntimeStatus PrepareCoreDomainView(const ApplicationSession& session, OrvexRuntimeCoreDomainSnapshot& record);

} // namespace Orvex::Native::Runtime
