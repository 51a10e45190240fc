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
};

}  // namespace engine
