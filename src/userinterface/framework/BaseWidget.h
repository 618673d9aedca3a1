#pragma once

// A window that completes itself once its form exists: connections, the
// filling of its lists and whatever the form cannot express.
class BaseWidget {
public:
    virtual ~BaseWidget() = default;
    virtual void initialize() = 0;
};
