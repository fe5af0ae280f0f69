// The burner link against a burner whose every answer is fuzz input. The
// first byte says whether the burner echoes each request's first seven bytes
// in its replies; then each request the link writes takes one record: a
// behaviour byte and a 64-byte reply. The behaviour says how the reply comes: once, not at all, as a
// broken link, twice at once, late (after the next request's replies, or
// during the next wait), twice with the copy late, or behind a copy of the
// previous reply, or as a copy of the previous reply at once with the real
// one 0 to 20 ms later (a byte after the behaviour gives the delay; the
// burner keeps a clock that reads advance). The link must end every exchange, read only inside its
// packet, and report a download as done only when the burner's answer to the
// last sending of every packet was an acceptance, packets going out in order.
// A burner that does not echo and also leaves a packet unanswered can make a
// late copy pass for the missing answer, which no host can tell apart; the
// check then only asks that success is reported as such. A reply that comes
// late, to a packet sent again meanwhile, echoes the same bytes as the new
// sending's: the host cannot tell which sending it answers, so then every
// packet need only have been accepted at one of its sendings.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "burner/BurnerLink.h"
#include "platform/easypod/HidTransport.h"
#include "platform/text/LittleEndian.h"
#include "tests/support/RecordingEvents.h"

namespace {

using tovrin::easypod::HidReadStatus;
using tovrin::easypod::HidReport;

enum Behaviour : uint8_t {
    Once,
    Silent,
    Broken,
    TwiceAtOnce,
    Late,
    TwiceCopyLate,
    AfterPreviousAgain,
    StaleThenLate,
    Count
};

// The latest a stale copy's real reply comes after it.
constexpr int kMaxLateMs = 20;
// What the host takes between a reply and its next packet.
constexpr std::chrono::microseconds kHostGap{100};

class FuzzedBurner final : public tovrin::easypod::HidTransport {
public:
    FuzzedBurner(const uint8_t* data, std::size_t size) : data_(data), size_(size) {
        if (size_ > 0) echoes_ = (data_[offset_++] & 1) != 0;
    }

    tovrin::easypod::HidOpenStatus Open(const tovrin::easypod::HidDeviceMatch&) override {
        return tovrin::easypod::HidOpenStatus::Opened;
    }
    bool WriteReport(const HidReport& request, std::chrono::milliseconds) override {
        // Replies held back until after the next request's come now.
        for (const HidReport& late : afterNext_) later_.push_back(late);
        afterNext_.clear();
        now_ += kHostGap;
        if (offset_ >= size_) {
            // Out of input: the burner stays silent, and a packet it leaves
            // unanswered counts as one, as a Silent behaviour does.
            someUnanswered_ = someUnanswered_ || downloading_;
            return true;
        }
        const uint8_t behaviour = data_[offset_++] % Count;
        std::chrono::milliseconds delay{0};
        if (behaviour == StaleThenLate && offset_ < size_)
            delay = std::chrono::milliseconds(data_[offset_++] % (kMaxLateMs + 1));
        HidReport reply{};
        const std::size_t take = std::min(reply.size(), size_ - offset_);
        std::memcpy(reply.data(), data_ + offset_, take);
        offset_ += take;
        if (echoes_) std::copy_n(request.begin(), tovrin::burner::kDataOffset, reply.begin());
        const bool answered = behaviour != Silent && behaviour != Broken;
        if (downloading_) {
            answers_.push_back({tovrin::text::ReadLe16(request, tovrin::burner::kAddressOffset),
                                answered && reply[tovrin::burner::kAcknowledgementOffset] ==
                                                tovrin::burner::kPacketAccepted});
            someUnanswered_ = someUnanswered_ || !answered;
            someLate_ =
                someLate_ || behaviour == Late || behaviour == TwiceCopyLate || behaviour == StaleThenLate;
        }
        switch (behaviour) {
            case Silent:
                break;
            case Broken:
                broken_ = true;
                break;
            case TwiceAtOnce:
                waiting_.push_back(reply);
                waiting_.push_back(reply);
                break;
            case Late:
                afterNext_.push_back(reply);
                break;
            case TwiceCopyLate:
                waiting_.push_back(reply);
                afterNext_.push_back(reply);
                break;
            case AfterPreviousAgain:
                if (previous_) waiting_.push_back(*previous_);
                waiting_.push_back(reply);
                break;
            case StaleThenLate: {
                if (previous_) waiting_.push_back(*previous_);
                const Due due{now_ + delay, reply};
                timed_.insert(std::upper_bound(timed_.begin(), timed_.end(), due,
                                               [](const Due& a, const Due& b) { return a.at < b.at; }),
                              due);
                break;
            }
            default:
                waiting_.push_back(reply);
                break;
        }
        previous_ = reply;
        return true;
    }
    HidReadStatus ReadReport(HidReport& report, std::chrono::milliseconds timeout) override {
        if (broken_) {
            broken_ = false;
            return HidReadStatus::Failed;
        }
        for (;;) {
            while (!timed_.empty() && timed_.front().at <= now_) {
                waiting_.push_back(timed_.front().reply);
                timed_.pop_front();
            }
            if (!waiting_.empty()) {
                report = waiting_.front();
                waiting_.pop_front();
                return HidReadStatus::Received;
            }
            // A late reply arrives while the host waits; a look without waiting misses it.
            if (timeout.count() > 0 && (!later_.empty() || !afterNext_.empty())) {
                for (const HidReport& late : later_) waiting_.push_back(late);
                for (const HidReport& late : afterNext_) waiting_.push_back(late);
                later_.clear();
                afterNext_.clear();
                continue;
            }
            // One due on the clock arrives if it is due within the wait.
            if (!timed_.empty() && timed_.front().at <= now_ + timeout) {
                now_ = timed_.front().at;
                continue;
            }
            now_ += timeout;
            return HidReadStatus::TimedOut;
        }
    }
    void Close() override {
        timed_.clear();
        waiting_.clear();
        later_.clear();
        afterNext_.clear();
        broken_ = false;
    }
    std::string LastError() const override { return {}; }

    // From here on every write is a download packet. Its command byte cannot
    // tell: the packet buffer keeps what the last reply left there.
    void StartDownload() { downloading_ = true; }

    struct Answer {
        int address;
        bool accepted;  // the burner took the packet
    };
    const std::vector<Answer>& Answers() const { return answers_; }
    // Whether the burner's answers alone tell which packet each reply is for.
    bool Traceable() const { return echoes_ || !someUnanswered_; }
    // Whether a reply may have come after its packet was sent again.
    bool SomeLate() const { return someLate_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    struct Due {
        std::chrono::microseconds at;
        HidReport reply;
    };
    std::chrono::microseconds now_{0};
    std::deque<Due> timed_;
    std::deque<HidReport> waiting_;
    std::vector<HidReport> later_;
    std::vector<HidReport> afterNext_;
    std::optional<HidReport> previous_;
    bool broken_ = false;
    bool downloading_ = false;
    bool echoes_ = false;
    bool someUnanswered_ = false;
    bool someLate_ = false;
    std::vector<Answer> answers_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedBurner device(data, size);
    tovrin::burner::RecordingEvents events;
    tovrin::burner::BurnerLink link(device, events);
    const tovrin::burner::Presence presence = link.ProbeNow();
    // The firmware text is what lies between byte 7 and the packet's end.
    if (presence.firmware &&
        presence.firmware->size() > tovrin::burner::kBurnerPacketSize - tovrin::burner::kFirmwareTextOffset)
        std::abort();
    link.ReadChipChecksum();

    const std::vector<uint8_t> image(200, 0x3F);
    const std::vector<uint8_t> pattern(64, 0x01);
    const auto job = tovrin::burner::MakeDownloadJob(image, pattern, {});
    device.StartDownload();
    events = tovrin::burner::RecordingEvents{};
    const tovrin::burner::DownloadOutcome outcome = link.Download(job);

    const bool succeeded = outcome.outcome == tovrin::burner::ExchangeOutcome::Completed;
    const bool reportedSuccess =
        !events.reports.empty() && events.reports.back() == tovrin::burner::kDownloadSucceeded;
    if (succeeded != reportedSuccess) std::abort();
    if (!succeeded || !device.Traceable()) return 0;

    // Done: packets went out in order, and the burner's answer to the last
    // sending of each of the 9 (7 of the image, 2 of the pattern) was an acceptance.
    const std::size_t packets = job.TotalPackets();
    if (outcome.accepted != packets) std::abort();
    std::vector<std::optional<bool>> lastAnswer(packets);
    std::vector<bool> acceptedOnce(packets, false);
    int expected = 0;
    for (const auto& answer : device.Answers()) {
        const int index = answer.address / 32;
        if (answer.address % 32 != 0 || index >= static_cast<int>(packets)) std::abort();
        if (index != expected && index != expected + 1) std::abort();
        expected = index;
        lastAnswer[static_cast<std::size_t>(index)] = answer.accepted;
        if (answer.accepted) acceptedOnce[static_cast<std::size_t>(index)] = true;
    }
    for (std::size_t i = 0; i < packets; ++i) {
        if (!acceptedOnce[i]) std::abort();
        if (!device.SomeLate() && lastAnswer[i] != true) std::abort();
    }
    return 0;
}
