#pragma once
// The scene's controls and read-outs in the "Menu" window.

namespace vorx::demo {

class DemoTetrahedronLogic;

/// Appends the current scene's part of the panel to "Menu" (its own
/// Begin/End; the application has drawn the scene selector above it).
void drawPanel(DemoTetrahedronLogic& logic);

}  // namespace vorx::demo
