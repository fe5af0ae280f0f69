/*
 * Implements the pod calls on top of the HidTransport that each PodRecord holds. ConnectPOD opens
 * the device that matches the record's vendor, product and index, and sets connected_. WriteData
 * and ReadData then move bytes as whole reports, and DisconnectPOD closes the transport and clears
 * connected_. A record that is not connected gets kPodNotConnected from both data calls, so
 * ConnectPOD must succeed first.
 */
#include "platform/easypod/EasyPod.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tovrin::easypod {

void PodRecord::SetBurnerFields() {
    vendorId = kBurnerVendorId;
    productId = kBurnerProductId;
    readTimeoutMs = kPodTimeoutMs;
    writeTimeoutMs = kPodTimeoutMs;
    keepWaitingReports = false;
}

std::string PodRecord::LastError() const {
    return transport_->LastError();
}

uint32_t ConnectPOD(PodRecord* record, uint32_t deviceIndex) {
    if (record == nullptr) return kPodBadArgument;
    // Connecting again closes the device already open, so a record holds at most one open device
    // at a time.
    if (record->connected_) DisconnectPOD(record);
    // HID identities are 16 bits; a wider value names no device.
    if (record->vendorId > 0xFFFF || record->productId > 0xFFFF || deviceIndex == 0) return kPodNotFound;
    const HidDeviceMatch match{static_cast<uint16_t>(record->vendorId),
                               static_cast<uint16_t>(record->productId), deviceIndex};
    // Each transport outcome maps to a pod code, and Failed falls out of the switch to kPodFailed.
    switch (record->transport_->Open(match)) {
        case HidOpenStatus::Opened:
            record->connected_ = true;
            return kPodSuccess;
        case HidOpenStatus::NotFound:
            return kPodNotFound;
        case HidOpenStatus::AccessDenied:
            return kPodAccessDenied;
        case HidOpenStatus::Failed:
            break;
    }
    return kPodFailed;
}

uint32_t WriteData(PodRecord* record, const uint8_t* bytes, uint32_t count, uint32_t* sentCount) {
    // The count is zeroed before any check, so every early return leaves the caller's count at 0.
    if (sentCount != nullptr) *sentCount = 0;
    if (record == nullptr || (bytes == nullptr && count > 0)) return kPodBadArgument;
    if (!record->connected_) return kPodNotConnected;
    const std::chrono::milliseconds timeout(record->writeTimeoutMs);
    // Discarding happens once, before the first report of the block, never between its chunks.
    if (!record->keepWaitingReports) record->transport_->DiscardWaitingReports();
    uint32_t sent = 0;
    HidReport report;
    while (sent < count) {
        // Example with 64-byte reports: a count of 100 sends 64 bytes, then 36 bytes followed by
        // 28 zeros.
        const uint32_t chunk = std::min<uint32_t>(count - sent, kHidReportSize);
        report.fill(0);
        std::memcpy(report.data(), bytes + sent, chunk);
        if (!record->transport_->WriteReport(report, timeout)) return kPodFailed;
        sent += chunk;
        // After a failed write the count covers only the reports that were fully sent.
        if (sentCount != nullptr) *sentCount = sent;
    }
    return kPodSuccess;
}

uint32_t ReadData(PodRecord* record, uint8_t* buffer, uint32_t count, uint32_t* receivedCount) {
    if (receivedCount != nullptr) *receivedCount = 0;
    if (record == nullptr || (buffer == nullptr && count > 0)) return kPodBadArgument;
    if (!record->connected_) return kPodNotConnected;
    const std::chrono::milliseconds timeout(record->readTimeoutMs);
    uint32_t received = 0;
    HidReport report;
    while (received < count) {
        switch (record->transport_->ReadReport(report, timeout)) {
            case HidReadStatus::Received:
                break;
            case HidReadStatus::TimedOut:
                return kPodTimedOut;
            case HidReadStatus::Failed:
                return kPodFailed;
        }
        // Only the first count bytes are kept: reading 100 bytes takes two reports, and the last
        // 28 bytes of the second one are dropped.
        const uint32_t chunk = std::min<uint32_t>(count - received, kHidReportSize);
        std::memcpy(buffer + received, report.data(), chunk);
        received += chunk;
        if (receivedCount != nullptr) *receivedCount = received;
    }
    return kPodSuccess;
}

void DisconnectPOD(PodRecord* record) {
    // A null record or a second call does nothing.
    if (record == nullptr || !record->connected_) return;
    record->transport_->Close();
    record->connected_ = false;
}

}  // namespace tovrin::easypod
