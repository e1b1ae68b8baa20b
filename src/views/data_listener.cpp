/*
 * Injects the provider first, so OnBound() overrides can add listeners through it.
 */
#include "views/data_listener.h"

#include "views/util.h"

namespace MERAK::Common::Views {

void DataView::OnStart() {
    Util::InjectProvider(*this, *this);
    OnBound();
}

} // namespace MERAK::Common::Views
