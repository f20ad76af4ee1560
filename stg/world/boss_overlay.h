// What the boss draws over itself after its "DrawLoop": the decoration particles while its
// magic circle is on, the spell card's seconds left and its life bar (for a boss of several
// steps the whole current group with a tick per step, and a small bar per group to come).
#pragma once

class CSTGEnemyScriptKW;

void DrawBossOverlay(const CSTGEnemyScriptKW& boss);
