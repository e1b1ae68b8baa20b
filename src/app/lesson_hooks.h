#pragma once

namespace MERAK::LQ {

// Joins the lessons and the screen controller at start-up: the controller's and the commands'
// lesson steps get the lessons' operations, and the lessons get the controller's (ScreenSteps).
void InstallLessonHooks();

} // namespace MERAK::LQ
