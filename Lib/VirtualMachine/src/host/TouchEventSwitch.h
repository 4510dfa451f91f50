#pragma once
// Implemented by hosts whose window can switch touch events on and off (the
// System native that does so finds it beside the host's FrameworkServices). It
// is kept out of FrameworkServices, whose operations are a fixed interface of
// loadable extensions.
class TouchEventSwitch {
public:
    virtual ~TouchEventSwitch() = default;
    virtual void enableTouchEvents(bool enable) = 0;
};
