// The OpenGL device on a render thread of its own. The software rasterizer does its vertex
// processing, triangle setup and binning on the thread that calls GL; here that is a thread
// the device starts, so the engine's thread only records its calls.
//
// The context is made on the render thread and stays current there for the device's life.
// Every call is queued in the order it was made and run there in that order. Calls that only
// set state or draw return at once, with their data (vertices, indices, texels, rectangles,
// matrices) copied into the queue, so a caller may reuse its buffers at once. A frame's queue
// goes to the render thread at Present, which waits only for the frame before it: the render
// thread draws frame N while the engine works frame N+1. Calls that answer (read-backs,
// creation, Reset, the caps) wait until the queue has run up to them; a steady frame makes
// none. While drawless nothing goes to the render thread in a steady frame: draws, clears and
// Present are dropped and the states set are held until the device may look at them. The
// state getters answer on the calling thread from a copy that follows the device's own rules.
// Textures and surfaces it hands out are used from the engine's thread; their destruction is
// queued in order too. Destroying the device runs what is queued, destroys the GL objects on
// the render thread and joins it.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx_device.h"

namespace gfx {

// The OpenGL 3.3 core device working on the calling thread: its context is made current there
// and every call must come from that thread. Null, with the reason, when no such context can
// be made.
std::unique_ptr<Device> CreateGlDevice(plat::GameWindow& window, const DeviceParams& params,
                                       std::string* error);

// The same device run on a render thread of its own (what Device::Create makes). Null, with
// the reason, when the render thread cannot make the context.
std::unique_ptr<Device> CreateThreadedGlDevice(plat::GameWindow& window,
                                               const DeviceParams& params, std::string* error);

}  // namespace gfx
