#pragma once
// The HID platform of Linux: hidraw nodes for the HID calls, sysfs for what hidraw
// does not tell, usbfs for string descriptors the HID layer has no query for.
//
// Device handles are the file descriptors of open hidraw nodes. Device sets, events
// and preparsed data are objects of this backend, handed out as tagged values that no
// descriptor can take, so a set or an event can never be mistaken for a file that the
// caller might close, and a descriptor this backend did not open is never closed.

#include "device/HidPlatform.h"
#include "device/linux/HidrawSysfs.h"
#include "device/linux/Hotplug.h"
#include "device/linux/InputDrain.h"
#include "device/linux/ReportDescriptor.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zaprix::device::linux_hid {

class HidrawPlatform : public HidPlatform {
public:
    // With a hotplug source, a device set reuses the last listing of sysfs until the
    // source tells of a node arriving or leaving; without one, every set lists anew.
    explicit HidrawPlatform(std::filesystem::path sysRoot = "/sys", std::filesystem::path devRoot = "/dev",
                            std::unique_ptr<HotplugSource> hotplug = nullptr);
    ~HidrawPlatform() override;
    HidrawPlatform(const HidrawPlatform&) = delete;
    HidrawPlatform& operator=(const HidrawPlatform&) = delete;

    // The books on what this backend handed out, for tests and leak checks.
    [[nodiscard]] std::size_t OpenFileCount() const { return files_.size(); }
    [[nodiscard]] std::size_t OpenSetCount() const { return sets_.size(); }
    [[nodiscard]] std::size_t EventCount() const { return events_.size(); }
    [[nodiscard]] std::size_t LivePreparsedCount() const { return preparsed_.size(); }
    // Since the platform was made: hidraw nodes opened, listings of sysfs read, and
    // string requests sent to USB devices.
    [[nodiscard]] std::uint64_t NodeOpens() const { return nodeOpens_; }
    [[nodiscard]] std::uint64_t ListingReads() const { return listingReads_; }
    [[nodiscard]] std::uint64_t UsbStringRequests() const { return usbStringRequests_; }

    // The dev root's time is looked at at most this often: well within a poll interval,
    // so a board whose word never came is still listed by the next tick.
    static constexpr std::chrono::milliseconds ListenInterval{20};

    std::uint32_t InterfaceRecordSize() const override { return sizeof(InterfaceRecord); }
    // The size field and one character, the path starting at byte 4.
    std::uint32_t DetailRecordSize() const override { return 5; }
    std::uint32_t SecurityRecordSize() const override { return sizeof(SecurityRecord); }

    void HidD_GetHidGuid(ClassGuid& hidGuid) override;
    Handle SetupDiGetClassDevsA(const ClassGuid& classGuid, std::uint32_t flags) override;
    Result SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, const ClassGuid& classGuid, std::uint32_t memberIndex,
                                       InterfaceRecord& interfaceData) override;
    Result SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const InterfaceRecord& interfaceData,
                                            std::uint8_t* detail, std::uint32_t detailSize,
                                            std::uint32_t* requiredSize) override;
    Result SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) override;
    Handle CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                       const SecurityRecord* security, std::uint32_t creationDisposition,
                       std::uint32_t flags) override;
    Result CloseHandle(Handle handle) override;
    Result HidD_GetAttributes(Handle device, HidAttributes& attributes) override;
    Result HidD_GetIndexedString(Handle device, std::uint32_t stringIndex, void* buffer,
                                 std::uint32_t bufferLength) override;
    Result HidD_GetSerialNumberString(Handle device, void* buffer, std::uint32_t bufferLength) override;
    Result HidD_GetManufacturerString(Handle device, void* buffer, std::uint32_t bufferLength) override;
    Result HidD_GetProductString(Handle device, void* buffer, std::uint32_t bufferLength) override;
    Result HidD_GetPreparsedData(Handle device, PreparsedHandle& preparsed) override;
    Result HidP_GetCaps(PreparsedHandle preparsed, HidCaps& caps) override;
    Result HidD_FreePreparsedData(PreparsedHandle preparsed) override;
    Handle CreateEventA(const SecurityRecord* security, bool manualReset, bool initialState,
                        const char* name) override;
    Result HidD_SetFeature(Handle device, void* report, std::uint32_t reportLength) override;
    Result HidD_GetFeature(Handle device, void* report, std::uint32_t reportLength) override;
    Result ReadFile(Handle device, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                    OverlappedRecord* overlapped) override;
    std::uint32_t GetLastError() const override { return lastError_; }
    std::string LastErrorText() const override;

    // A node's bus, vendor and product from sysfs, and for a USB device of the board's
    // vendor what its model-tag query gave while the device stays.
    std::optional<KnownInterface> KnownInterfaceOf(Handle deviceInfoSet, const InterfaceRecord& interfaceData) override;
    // A hidraw node that came or went with no word of it is given this long for its
    // word. Past it the word is taken not to reach the program (a network namespace of
    // its own, a control socket left behind by a udev daemon no longer running), and
    // from then on the platform says it tells nothing: the application polls as designed.
    static constexpr std::chrono::milliseconds WordGrace{2000};
    bool DeviceNotifications() const override { return hotplug_ != nullptr && wordReaches_; }
    std::uint64_t DeviceChanges() override;
    int DeviceChangeDescriptor() const override { return hotplug_ ? hotplug_->Descriptor() : -1; }

private:
    struct OpenFile {
        std::string node;                             // "hidraw3"
        std::optional<std::filesystem::path> hidDevice;  // resolved when it was opened
        std::optional<InputFormat> input;             // learned at the first read
    };
    // One hidraw node as sysfs showed it when it was listed.
    struct Listed {
        std::string node;
        std::optional<std::filesystem::path> hidDevice;
        std::optional<HidIdentity> identity;
        std::optional<UsbAddress> usb;  // for a USB device of the board's vendor
    };
    using Listing = std::vector<Listed>;
    struct DeviceSet {
        std::shared_ptr<const Listing> listing;  // as present when the set was made
    };
    // A USB device as long as it stays: a replug gives it a new address, and a new
    // HID device directory.
    struct DeviceKey {
        std::string hidDevice;
        UsbAddress usb;
        friend auto operator<=>(const DeviceKey&, const DeviceKey&) = default;
    };

    [[nodiscard]] OpenFile* FileOf(Handle handle);
    [[nodiscard]] std::optional<ReportLengths> ReadLengths(int fd) const;
    [[nodiscard]] std::optional<std::filesystem::path> UsbDeviceOf(Handle handle);
    [[nodiscard]] const Listed* ListedOf(Handle deviceInfoSet, const InterfaceRecord& interfaceData) const;
    [[nodiscard]] std::shared_ptr<const Listing> CurrentListing();
    void Listen();
    // A listing read anew whose nodes differ from the last with no word heard between
    // them: the word's grace starts.
    void NoteUntoldChange(const Listing& listing);
    Result UsbAttributeString(Handle handle, const char* attribute, void* buffer, std::uint32_t bufferLength);
    [[nodiscard]] std::string WholeSerial(const OpenFile& file, const std::string& uniq) const;
    Handle NewObjectHandle(std::uint64_t kind);

    // Every operation clears the error on entry; one that fails records, at the point
    // of failure, the code and the errno whose words LastErrorText gives (none for a
    // check of the backend's own, which then has words for its code).
    void Begin() {
        lastError_ = ErrorCode::None;
        lastErrno_ = 0;
    }
    Result Fail(std::uint32_t code) {
        lastError_ = code;
        lastErrno_ = 0;
        return 0;
    }
    Result FailErrno(int error);
    Handle FailOpen(std::uint32_t code) {
        (void)Fail(code);
        return InvalidHandle;
    }

    HidrawSysfs sysfs_;
    int lastErrno_ = 0;
    std::filesystem::path devRoot_;
    std::unique_ptr<HotplugSource> hotplug_;
    std::shared_ptr<const Listing> listing_;  // none: sysfs is listed again at the next set
    std::optional<std::filesystem::file_time_type> devChanged_;  // the dev root's, when last looked at
    std::optional<std::chrono::steady_clock::time_point> listened_;
    std::uint64_t changes_ = 0;
    std::optional<std::vector<std::string>> listedNodes_;  // the node names sysfs last showed, sorted
    std::uint64_t changesAtListing_ = 0;
    std::optional<std::chrono::steady_clock::time_point> unheardSince_;  // a node came or went untold
    bool wordReaches_ = true;
    // What each device's model-tag query gave (nothing: it has no such string).
    std::map<DeviceKey, std::optional<std::u16string>> tags_;
    std::uint64_t nodeOpens_ = 0;
    std::uint64_t listingReads_ = 0;
    std::uint64_t usbStringRequests_ = 0;
    std::map<int, OpenFile> files_;
    std::map<Handle, DeviceSet> sets_;
    std::set<Handle> events_;
    std::map<PreparsedHandle, ReportLengths> preparsed_;
    std::uint64_t nextObject_ = 1;
    std::uint32_t lastError_ = ErrorCode::None;
};

}  // namespace zaprix::device::linux_hid
