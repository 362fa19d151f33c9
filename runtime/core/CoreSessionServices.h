#pragma once

// The services the core session hands to the rules below it when it opens.
namespace Orvex::Native::Core
{

class PersistenceSession;
class WorkspaceSession;

// Collection package imports keep the secret ids the database holds a protected
// secret row for; shortcut checks and collection copies see the transition sound
// commands and rewrite their targets.
void InstallCoreReferenceServices(WorkspaceSession& workspace, PersistenceSession& persistence);

} // namespace Orvex::Native::Core
