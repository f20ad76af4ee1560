// The menu base lives in stg/host (the dialogue events' choice menu below the front end uses it
// too); the front end's screens include it from here.
#pragma once

#include "stg/host/menu_base.h"
