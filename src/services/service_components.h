#pragma once

namespace MERAK::LQ {

// Makes the services' screen components known to the scene files: the QA log page (QALogView) and
// the account screen's hidden tap sequence (QADebugMonitor). Calling it again does no harm.
void RegisterServiceComponents();

} // namespace MERAK::LQ
