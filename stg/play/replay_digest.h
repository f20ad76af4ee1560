// The per-frame digest of a play: what a replay must reproduce exactly, frame by frame. Tests
// and the replay digest tool compare plays by it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CSTGSystem;

struct PlayDigest {
  int32_t frame = 0;  // the play's Work calls
  int64_t score = 0;
  int32_t graze = 0;
  bool hasPlayer = false;
  float playerX = 0.0f, playerY = 0.0f;
  int32_t shots = 0;     // live shots
  bool hasBoss = false;
  double bossLife = 0.0;
  // The next output of each generator, drawn from a copy (the play's own are not touched).
  uint32_t gameRandom = 0;
  uint32_t playRandom = 0;
  bool operator==(const PlayDigest&) const = default;
};

PlayDigest TakePlayDigest(const CSTGSystem& play);
// One line: "frame score graze x y shots boss-life game-random play-random" ("-" for no player
// or boss); reals printed exactly (as hexadecimal floats).
std::string FormatPlayDigest(const PlayDigest& digest);

// Where the digest reads the player's position; null reads CSTGSystem::ReadPlayerPosition.
// Tests with a player of their own set it.
void SetDigestPlayerReader(std::function<bool(float& x, float& y)> reader);
