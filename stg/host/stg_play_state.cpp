#include "stg/host/stg_play_state.h"

CSTGPlayState* g_pSTGSystem = nullptr;
