#pragma once

#include <QObject>
#include <cstddef>
#include <string>

#include "burner/BurnerLink.h"
#include "burner/DownloadJob.h"
#include "burner/LinkEvents.h"
#include "burner/LinkResults.h"
#include "platform/easypod/HidTransport.h"

namespace tovrin::ui {

// The burner link on its own thread, as an acquisition runs beside its
// window: each exchange runs there to its end, and what the link tells goes
// back as queued signals, so the window stays drawn and live meanwhile.
// Call its exchanges through the thread's event queue only.
class LinkWorker : public QObject {
    Q_OBJECT
public:
    explicit LinkWorker(easypod::HidTransport& transport);

    void Probe();
    void Download(const burner::DownloadJob& job);
    void ReadChipChecksum();

signals:
    // The probe's finding, after the reports it made.
    void Probed(const tovrin::burner::Presence& presence);
    // Before image packet done goes out (the link's Progress).
    void Progress(std::size_t done, std::size_t total);
    // A report for the StatusLog (UTF-8).
    void Report(const std::string& text);
    // The download's outcome, with the notice to show when it failed.
    void DownloadEnded(const tovrin::burner::DownloadOutcome& outcome, const std::string& notice);
    // Last of every exchange.
    void ExchangeEnded();

private:
    class Forwarder final : public burner::LinkEvents {
    public:
        explicit Forwarder(LinkWorker& worker) : worker_(worker) {}
        void Progress(std::size_t done, std::size_t total) override { emit worker_.Progress(done, total); }
        void Report(std::string_view text) override { emit worker_.Report(std::string(text)); }
        void DownloadFailed(std::string_view notice) override { worker_.notice_ = notice; }

    private:
        LinkWorker& worker_;
    };

    Forwarder events_{*this};
    std::string notice_;  // the latest download's, until its end is told
    burner::BurnerLink link_;
};

}  // namespace tovrin::ui
