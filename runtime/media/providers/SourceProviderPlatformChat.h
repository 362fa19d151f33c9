#pragma once

// What chat sources pull from the platform chat service: the message on air for a
// source, by revision. The records and the interface are the provider framework's.
#include "runtime/media/providers/SourceProviderDataServices.h"
