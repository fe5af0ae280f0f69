#include "burnersim/DeviceFront.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/system/UniqueFd.h"

namespace tovrin::burnersim {

namespace {

// How often a waiting front looks at the stop flag.
constexpr int kStopCheckMs = 100;
// How long a reply may wait for the host to take the one before it.
constexpr int kReplyWaitMs = static_cast<int>(easypod::kPodTimeoutMs);
constexpr uint16_t kUsbBusId = 0x03;  // BUS_USB: hidapi then takes it for a USB burner

const easypod::HidDeviceMatch kBurner{easypod::kBurnerVendorId, easypod::kBurnerProductId,
                                      easypod::kBurnerDeviceIndex};

std::string Why(const std::string& what, const std::filesystem::path& node) {
    return what + " " + node.string() + ": " + std::strerror(errno);
}

// Waits until fd is ready for events; false when stop was set first.
bool WaitFor(int fd, short events, const std::atomic<bool>& stop, int limitMs = -1) {
    for (int waited = 0; !stop.load() && (limitMs < 0 || waited < limitMs); waited += kStopCheckMs) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, kStopCheckMs);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // let the caller's call see the error
    }
    return false;
}

bool WriteEvent(int fd, const uhid_event& event) {
    return ::write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

template <std::size_t N>
void CopyText(uint8_t (&field)[N], const std::string& text) {
    const std::size_t count = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), count);
    field[count] = 0;
}

// Asks the kernel for the burner's HID device on the uhid node.
bool CreateUhidDevice(int fd, const UhidOptions& options) {
    uhid_event event{};
    event.type = UHID_CREATE2;
    auto& create = event.u.create2;
    CopyText(create.name, options.name);
    CopyText(create.phys, "tovrin-burnersim");
    CopyText(create.uniq, options.serial);
    create.rd_size = kBurnerReportDescriptor.size();
    std::memcpy(create.rd_data, kBurnerReportDescriptor.data(), kBurnerReportDescriptor.size());
    create.bus = kUsbBusId;
    create.vendor = easypod::kBurnerVendorId;
    create.product = easypod::kBurnerProductId;
    return WriteEvent(fd, event);
}

// The burner has no feature reports: every get or set of one fails.
void RefuseFeatureReport(int fd, const uhid_event& event) {
    uhid_event answer{};
    if (event.type == UHID_GET_REPORT) {
        answer.type = UHID_GET_REPORT_REPLY;
        answer.u.get_report_reply.id = event.u.get_report.id;
        answer.u.get_report_reply.err = EIO;
    } else {
        answer.type = UHID_SET_REPORT_REPLY;
        answer.u.set_report_reply.id = event.u.set_report.id;
        answer.u.set_report_reply.err = EIO;
    }
    WriteEvent(fd, answer);
}

// The burner's side of the uhid device while programs open, use and close it.
class UhidSession {
public:
    UhidSession(int fd, const UhidOptions& options, easypod::HidTransport& model)
        : fd_(fd), options_(options), model_(model) {}

    FrontEnd Ended() const { return ended_; }

    // Fails only when an answer cannot reach the kernel.
    Status Handle(const uhid_event& event) {
        switch (event.type) {
            case UHID_OPEN:  // the first program opened the node
                opened_ = model_.Open(kBurner) == easypod::HidOpenStatus::Opened;
                break;
            case UHID_CLOSE:
                model_.Close();
                opened_ = false;
                break;
            case UHID_OUTPUT:
                if (opened_) return AnswerOutput(event.u.output);
                break;
            case UHID_GET_REPORT:
            case UHID_SET_REPORT:
                RefuseFeatureReport(fd_, event);
                break;
            default:
                break;
        }
        return Status::Ok();
    }

private:
    Status AnswerOutput(const uhid_output_req& output) {
        const std::size_t size = std::min<std::size_t>(output.size, sizeof output.data);
        // hidraw passes the report id byte on for devices without ids.
        const auto request = ReportFromBytes(output.data, size, size > easypod::kHidReportSize);
        const Answer answer = AnswerReport(model_, request, reply_);
        if (answer == Answer::Unplugged) ended_ = FrontEnd::Unplugged;
        if (answer != Answer::Reply) return Status::Ok();
        uhid_event input{};
        input.type = UHID_INPUT2;
        input.u.input2.size = reply_.size();
        std::memcpy(input.u.input2.data, reply_.data(), reply_.size());
        if (!WriteEvent(fd_, input)) return Error{Why("cannot answer through", options_.node)};
        return Status::Ok();
    }

    int fd_;
    const UhidOptions& options_;
    easypod::HidTransport& model_;
    bool opened_ = false;
    FrontEnd ended_ = FrontEnd::Stopped;
    easypod::HidReport reply_{};
};

}  // namespace

easypod::HidReport ReportFromBytes(const uint8_t* bytes, std::size_t count, bool leadingReportId) {
    easypod::HidReport report{};
    if (leadingReportId && count > 0) {
        ++bytes;
        --count;
    }
    // An empty read may come with no buffer at all.
    if (count > 0) std::memcpy(report.data(), bytes, std::min(count, report.size()));
    return report;
}

Answer AnswerReport(easypod::HidTransport& model, const easypod::HidReport& request,
                    easypod::HidReport& reply) {
    const std::chrono::milliseconds timeout{easypod::kPodTimeoutMs};
    if (!model.WriteReport(request, timeout)) return Answer::Unplugged;
    switch (model.ReadReport(reply, timeout)) {
        case easypod::HidReadStatus::Received:
            return Answer::Reply;
        case easypod::HidReadStatus::TimedOut:
            return Answer::Silent;  // no answer, or a late one: the host times out by itself
        case easypod::HidReadStatus::Failed:
            break;
    }
    return Answer::Unplugged;
}

Result<FrontEnd> ServeUhid(const UhidOptions& options, easypod::HidTransport& model,
                           const std::atomic<bool>& stop) {
    UniqueFd uhid(::open(options.node.c_str(), O_RDWR | O_CLOEXEC));
    if (uhid.get() < 0)
        return Error{
            Why("cannot open", options.node) +
            " (load the uhid module; only root, or a user the node's ACL names, may make HID devices)"};
    if (!CreateUhidDevice(uhid.get(), options))
        return Error{Why("cannot make a HID device through", options.node)};

    UhidSession session(uhid.get(), options, model);
    uhid_event event{};
    while (WaitFor(uhid.get(), POLLIN, stop)) {
        event = {};
        const ssize_t got = ::read(uhid.get(), &event, sizeof event);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            const std::string why = Why("lost", options.node);
            model.Close();
            return Error{why};
        }
        if (Status handled = session.Handle(event); !handled) return handled.error();
        if (session.Ended() == FrontEnd::Unplugged) break;
    }
    model.Close();
    event = {};
    event.type = UHID_DESTROY;
    WriteEvent(uhid.get(), event);
    return session.Ended();
}

Result<FrontEnd> ServeHidg(const HidgOptions& options, easypod::HidTransport& model,
                           const std::atomic<bool>& stop) {
    UniqueFd gadget(::open(options.node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (gadget.get() < 0)
        return Error{Why("cannot open", options.node) + " (make the gadget first: scripts/usb-gadget add)"};
    if (model.Open(kBurner) != easypod::HidOpenStatus::Opened)
        return Error{"the simulated burner does not open: " + model.LastError()};

    // Twice the size, so that a gadget with longer reports shows as such.
    uint8_t bytes[2 * easypod::kHidReportSize];
    easypod::HidReport reply{};
    bool sizeWarned = false;
    while (WaitFor(gadget.get(), POLLIN, stop)) {
        const ssize_t got = ::read(gadget.get(), bytes, sizeof bytes);
        if (got < 0) {
            // Unbound from its controller, or nothing yet: a gadget outlives both.
            if (errno != EINTR && errno != EAGAIN) ::usleep(kStopCheckMs * 1000);
            continue;
        }
        if (static_cast<std::size_t>(got) != easypod::kHidReportSize && !sizeWarned) {
            std::cerr << "tovrin-burnersim: " << options.node.string() << " delivered a report of " << got
                      << " bytes; the burner's are " << easypod::kHidReportSize
                      << " (was the gadget made with another report length?)\n";
            sizeWarned = true;
        }
        const auto request = ReportFromBytes(bytes, static_cast<std::size_t>(got), false);
        const Answer answer = AnswerReport(model, request, reply);
        if (answer == Answer::Unplugged) {
            model.Close();
            return FrontEnd::Unplugged;
        }
        // A host that stopped reading would hold the reply forever: drop it.
        if (answer == Answer::Reply && WaitFor(gadget.get(), POLLOUT, stop, kReplyWaitMs))
            (void)::write(gadget.get(), reply.data(), reply.size());
    }
    model.Close();
    return FrontEnd::Stopped;
}

}  // namespace tovrin::burnersim
