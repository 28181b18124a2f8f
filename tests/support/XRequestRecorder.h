#pragma once

// Counts the requests one client of the X server sends, through the server's
// RECORD extension: what a program draws or asks of the server, seen from
// outside it. Pointer queries are left out: JUCE's desktop asks where the
// pointer is ten times a second for as long as any text field exists (its
// global mouse listener), seen or not.

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

class XRequestRecorder
{
public:
    // `resourceOfTheClient`: any window (or other resource) the client made.
    explicit XRequestRecorder(XID resourceOfTheClient)
    {
        control = XOpenDisplay(nullptr);
        data = XOpenDisplay(nullptr);
        if (control == nullptr || data == nullptr)
            return;

        int major = 0, minor = 0;
        if (!XRecordQueryVersion(control, &major, &minor))
            return;

        // Every core request but QueryPointer, and every extension's.
        constexpr int queryPointer = 38;
        XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
        ranges[0]->core_requests.first = 1;
        ranges[0]->core_requests.last = queryPointer - 1;
        ranges[1]->core_requests.first = queryPointer + 1;
        ranges[1]->core_requests.last = 127;
        ranges[1]->ext_requests.ext_major.first = 128;
        ranges[1]->ext_requests.ext_major.last = 255;
        ranges[1]->ext_requests.ext_minor.first = 0;
        ranges[1]->ext_requests.ext_minor.last = 255;
        XRecordClientSpec client = resourceOfTheClient;
        context = XRecordCreateContext(control, 0, &client, 1, ranges, 2);
        XFree(ranges[0]);
        XFree(ranges[1]);
        XSync(control, False);
        if (context == 0)
            return;

        enabled = XRecordEnableContextAsync(data, context, &XRequestRecorder::intercepted,
                                            reinterpret_cast<XPointer>(this)) != 0;
    }

    ~XRequestRecorder()
    {
        if (context != 0)
        {
            XRecordDisableContext(control, context);
            XSync(control, False);
            XRecordFreeContext(control, context);
        }
        if (data != nullptr)
            XCloseDisplay(data);
        if (control != nullptr)
            XCloseDisplay(control);
    }

    XRequestRecorder(const XRequestRecorder&) = delete;
    XRequestRecorder& operator=(const XRequestRecorder&) = delete;

    bool isRecording() const { return enabled; }

    // The requests recorded so far, once the server has handed over what it
    // recorded up to now.
    long requests()
    {
        XSync(control, False);
        XRecordProcessReplies(data);
        return count;
    }

private:
    static void intercepted(XPointer closure, XRecordInterceptData* intercept)
    {
        if (intercept->category == XRecordFromClient)
            reinterpret_cast<XRequestRecorder*>(closure)->count += 1;
        XRecordFreeData(intercept);
    }

    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    bool enabled = false;
    long count = 0;
};
