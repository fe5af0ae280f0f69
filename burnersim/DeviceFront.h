#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/easypod/EasyPod.h"
#include "platform/easypod/HidTransport.h"
#include "platform/system/Result.h"

namespace tovrin::burnersim {

// The burner's HID report descriptor: a vendor-defined collection with one
// 64-byte input and one 64-byte output report, no report ids. The USB
// gadget script writes the same bytes (scripts/usb-gadget).
inline constexpr std::array<uint8_t, 34> kBurnerReportDescriptor = {
    0x06, 0x00, 0xFF,  // usage page (vendor 0xFF00)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x09, 0x02,        //   usage 2
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8 bits
    0x95, 0x40,        //   report count 64
    0x81, 0x02,        //   input (data, variable, absolute)
    0x09, 0x03,        //   usage 3
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8 bits
    0x95, 0x40,        //   report count 64
    0x91, 0x02,        //   output (data, variable, absolute)
    0xC0,              // end collection
};
static_assert(kBurnerReportDescriptor[17] == easypod::kHidReportSize);

// How a front ended: asked to stop, or the model's unplug fault fired.
enum class FrontEnd { Stopped, Unplugged };

// What the model makes of one output report from the host.
enum class Answer { Reply, Silent, Unplugged };

// Passes one report to the model and takes its reply, if any, within the
// burner's own reply time.
Answer AnswerReport(easypod::HidTransport& model, const easypod::HidReport& request,
                    easypod::HidReport& reply);

// A report as the kernel hands it over: a leading report id 0 is dropped,
// anything short is zero-filled and anything past 64 bytes is cut.
easypod::HidReport ReportFromBytes(const uint8_t* bytes, std::size_t count, bool leadingReportId);

struct UhidOptions {
    std::filesystem::path node{"/dev/uhid"};
    std::string serial;
    std::string name{"Tovrin burner (simulated)"};
};

// The model as a HID device made in user space: the kernel gives it a
// hidraw node with the burner's vendor, product and serial, on the USB bus
// id so that every program takes it for a burner. Opening the node starts a
// session, closing it ends one; the unplug fault removes the device.
Result<FrontEnd> ServeUhid(const UhidOptions& options, easypod::HidTransport& model,
                           const std::atomic<bool>& stop);

struct HidgOptions {
    std::filesystem::path node;  // /dev/hidgN of a gadget made by scripts/usb-gadget
};

// The model behind the device side of a USB HID gadget. Unbinding and
// binding the gadget again is unplugging and plugging the cable: the front
// keeps serving. The unplug fault ends the front, so a script can unbind.
Result<FrontEnd> ServeHidg(const HidgOptions& options, easypod::HidTransport& model,
                           const std::atomic<bool>& stop);

}  // namespace tovrin::burnersim
