/*
 * Keeps two non-owning pointers, one to the services and one to the enemy query, which the setters
 * replace and the getters read. The services getter falls back to a static object with empty
 * operations, so its callers need no check, while the enemy query getter can give null.
 */
#include "script/wscript_services.h"

#include "base/game_random.h"
#include "base/mersenne_twister.h"

namespace {

// Used while no services are registered: every command does nothing.
WScriptServices g_defaultServices;
WScriptServices* g_pServices = nullptr;
WScriptEnemyQuery* g_pEnemyQuery = nullptr;


}  // namespace

WScriptServices::~WScriptServices() = default;
void WScriptServices::LoadSound(const std::string&) {}
void WScriptServices::PlaySound(const std::string&, int, double, double) {}
void WScriptServices::DeleteSound(const std::string&) {}
void WScriptServices::LoadTexture(const std::string&, uint32_t, int) {}
void WScriptServices::DeleteTexture(const std::string&) {}

// Only the address is kept, so the object must outlive its registration.
void SetWScriptServices(WScriptServices* services) { g_pServices = services; }
WScriptServices& GetWScriptServices() {
  return g_pServices != nullptr ? *g_pServices : g_defaultServices;
}

WScriptEnemyQuery::~WScriptEnemyQuery() = default;
void SetWScriptEnemyQuery(WScriptEnemyQuery* query) { g_pEnemyQuery = query; }
WScriptEnemyQuery* GetWScriptEnemyQuery() { return g_pEnemyQuery; }

double WScriptGetRandom(double low, double high) {
  return GameRandom().GetReal(low, high);
}
