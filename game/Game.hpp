// The composition root: the native entry point that the platform glue calls once, and the
// registration of every screen and overlay with the navigator.
#pragma once

namespace game {

// Tells the navigator how to build each screen and overlay.
void registerScreens();
// The native entry: logs one line, registers the screens and native callbacks, and creates the
// one application object, kept until shutdownApplication() (or the process) ends it.
void nativeEntry();
// Destroys the application object (the end of the process, or of a test).
void shutdownApplication();

}  // namespace game
