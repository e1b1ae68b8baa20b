/*
 * Forwards to Poll on the shared store, holding no state itself.
 */
#include "model/global_polling.h"

#include "model/globals.h"

namespace MERAK::Common::Model {

void GlobalPolling::Update() {
    Globals::Instance().Poll();
}

} // namespace MERAK::Common::Model
