#pragma once
// The application object a game derives from; the backend calls these lifecycle events.
namespace engine {

class Application {
public:
    virtual ~Application() = default;
    // Launched: build the first scene. False means the game could not start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The window lost or regained the player's attention (another window has the keyboard, or
    // it was minimised); unlike going to the background, the application keeps running.
    virtual void applicationDidLoseFocus() {}
    virtual void applicationDidGainFocus() {}
};

}  // namespace engine
