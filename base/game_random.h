// The engine's single game random generator as the layers below the application reach it.
// Every game draw (movement, particles, explosions, the scripts' rand) takes from this one
// generator, so replays depend on the order of the draws.
#pragma once

class MersenneTwister;

// The registered generator (the application object's); a generator seeded with 0 of this module
// while none is registered (tests and tools).
MersenneTwister& GameRandom();
// Registers the application's generator; null goes back to the module's own.
void SetGameRandom(MersenneTwister* generator);
// True when `generator` is the registered one.
bool IsGameRandom(const MersenneTwister* generator);
