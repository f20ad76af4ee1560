#include "frontend/title.h"

CTitle::CTitle() = default;

CTitle::~CTitle() = default;
