#pragma once

namespace MERAK::LQ::views {

// Registers the toolkit's widgets and every view of this folder with the component registry, so
// scene files can name them; each view's scene fields are its public fields of the same name (object
// references are paths from the view's object). Safe to call more than once.
void RegisterViewComponents();

} // namespace MERAK::LQ::views
