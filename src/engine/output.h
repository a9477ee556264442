// The running output: the device, its settings and the update thread that feeds every stream.
#pragma once

#include "engine/engine.h"

namespace corvellum::engine {

// Mix rate of the output: the device's own rate (44100 before the output starts).
int OutputMixRate();
int OutputBufferMs();
bool OutputLogCurve();
// Mixed frames the current device holds before they are heard; 0 without a device.
int OutputLatencyFrames();
// Resumes the device and wakes the update thread so a stream that starts is filled at once.
void WakeOutput();

// Test hook: the next update pass treats the device as unplugged.
void SimulateDeviceLossForTest();
// Test hooks: every device open takes this long (a stalled sound server); the next start of the
// update thread fails as if the system had no thread to give.
void SetDeviceOpenDelayForTest(int ms);
void FailNextThreadStartForTest();

}  // namespace corvellum::engine
