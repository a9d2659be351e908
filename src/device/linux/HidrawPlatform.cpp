#include "device/linux/HidrawPlatform.h"

#include "device/BoardMatch.h"
#include "device/ErrorText.h"
#include "device/linux/HidString.h"
#include "device/linux/UsbStringDescriptor.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>

namespace zaprix::device::linux_hid {

namespace fs = std::filesystem;

namespace {

// The HID interface class of Windows, {4D1E55B2-F16F-11CF-88CB-001111000030}, in its
// in-memory byte order; the callers only hand it back.
constexpr ClassGuid HidClass{{0xB2, 0x55, 0x1E, 0x4D, 0x6F, 0xF1, 0xCF, 0x11, 0x88, 0xCB, 0x00, 0x11, 0x11, 0x00,
                              0x00, 0x30}};

// Backend objects: bit 62 set, the kind above bit 48. A descriptor is a small
// non-negative int and InvalidHandle has bit 63 set, so neither can be one of these.
constexpr Handle ObjectTag = Handle{1} << 62;
constexpr std::uint64_t SetKind = 1, EventKind = 2, PreparsedKind = 3;
constexpr int KindShift = 48;

constexpr std::uint32_t SpintActive = 0x1;

// The ioctl encoding has 14 bits for the length.
constexpr std::uint32_t MaxIoctlLength = (1u << 14) - 1;

bool IsDescriptorValue(Handle handle) { return handle <= static_cast<Handle>(0x7FFFFFFF); }

// The code of the same meaning as an errno, by Windows' numbers.
std::uint32_t CodeOfErrno(int error) {
    switch (error) {
    case 0: return ErrorCode::GeneralFailure;  // failed without telling why
    case EACCES:
    case EPERM: return ErrorCode::AccessDenied;
    case ENOENT: return ErrorCode::FileNotFound;
    case ENODEV:
    case ENXIO:
    case EIO:
    case ESHUTDOWN: return ErrorCode::DeviceNotConnected;
    case EBADF: return ErrorCode::InvalidHandle;
    case EINVAL: return ErrorCode::InvalidParameter;
    case ENOTTY:
    case EOPNOTSUPP: return ErrorCode::NotSupported;
    case EAGAIN: return ErrorCode::IoPending;
    default: return ErrorCode::GeneralFailure;
    }
}

}  // namespace

HidrawPlatform::HidrawPlatform(fs::path sysRoot, fs::path devRoot, std::unique_ptr<HotplugSource> hotplug)
    : sysfs_(std::move(sysRoot)), devRoot_(std::move(devRoot)), hotplug_(std::move(hotplug)) {}

HidrawPlatform::~HidrawPlatform() {
    for (const auto& [fd, file] : files_) {
        (void)file;
        ::close(fd);
    }
}

Result HidrawPlatform::FailErrno(int error) {
    lastError_ = CodeOfErrno(error);
    lastErrno_ = error;
    return 0;
}

std::string HidrawPlatform::LastErrorText() const {
    if (lastError_ == ErrorCode::None) return {};
    return lastErrno_ != 0 ? std::string(std::strerror(lastErrno_)) : std::string(ErrorCodeText(lastError_));
}

Handle HidrawPlatform::NewObjectHandle(std::uint64_t kind) {
    const Handle handle = ObjectTag | (Handle{kind} << KindShift) | (nextObject_ & ((Handle{1} << KindShift) - 1));
    ++nextObject_;
    return handle;
}

HidrawPlatform::OpenFile* HidrawPlatform::FileOf(Handle handle) {
    if (!IsDescriptorValue(handle)) return nullptr;
    const auto it = files_.find(static_cast<int>(handle));
    return it == files_.end() ? nullptr : &it->second;
}

void HidrawPlatform::HidD_GetHidGuid(ClassGuid& hidGuid) {
    Begin();
    hidGuid = HidClass;
}

void HidrawPlatform::Listen() {
    if (!hotplug_) return;
    // Word is taken whenever asked: an event loop woken by the socket must find it
    // emptied, or it would wake again at once. Receiving from an empty socket is one
    // call that returns at once.
    const std::uint64_t heard = hotplug_->Drain();
    const auto now = std::chrono::steady_clock::now();
    if (heard != 0) {
        changes_ += heard;
        listing_.reset();
        if (unheardSince_) {
            // The word of the change the last listing showed: it tells of no later one.
            unheardSince_.reset();
            changesAtListing_ = changes_;
        }
    } else if (unheardSince_ && now - *unheardSince_ >= WordGrace) {
        wordReaches_ = false;
        unheardSince_.reset();
        listing_.reset();
    }
    // A tick asks up to three times (its scan, each pass): one look serves them all.
    if (listened_ && now - *listened_ < ListenInterval) return;
    listened_ = now;
    // Where the word does not reach the program (a network namespace of its own, where
    // the kernel's events are not sent) a node appearing or leaving still changes the
    // dev root's time: one stat, and the listing is not trusted past it.
    std::error_code ec;
    const auto devChanged = fs::last_write_time(devRoot_, ec);
    const auto seen = ec ? std::nullopt : std::optional(devChanged);
    if (seen != devChanged_ || !seen) listing_.reset();
    devChanged_ = seen;
}

std::uint64_t HidrawPlatform::DeviceChanges() {
    Listen();
    return changes_;
}

std::shared_ptr<const HidrawPlatform::Listing> HidrawPlatform::CurrentListing() {
    Listen();
    if (listing_) return listing_;
    ++listingReads_;
    auto listing = std::make_shared<Listing>();
    std::map<DeviceKey, std::optional<std::u16string>> stillHere;
    for (auto& node : sysfs_.Nodes()) {
        Listed entry;
        entry.node = std::move(node);
        entry.hidDevice = sysfs_.HidDevice(entry.node);
        if (entry.hidDevice) entry.identity = HidrawSysfs::Identity(*entry.hidDevice);
        if (entry.identity && entry.identity->vendor == BoardVendorId) {
            if (const auto usb = sysfs_.UsbDevice(*entry.hidDevice)) entry.usb = sysfs_.Address(*usb);
            if (entry.usb) {
                const auto learned = tags_.find(DeviceKey{entry.hidDevice->string(), *entry.usb});
                if (learned != tags_.end()) stillHere.insert(*learned);
            }
        }
        listing->push_back(std::move(entry));
    }
    // What was learned of a device that left is forgotten with it.
    tags_ = std::move(stillHere);
    if (hotplug_) NoteUntoldChange(*listing);
    // Without word of changes, the listing is good for this set only.
    if (DeviceNotifications()) listing_ = listing;
    return listing;
}

void HidrawPlatform::NoteUntoldChange(const Listing& listing) {
    std::vector<std::string> nodes;
    for (const Listed& entry : listing) nodes.push_back(entry.node);
    std::sort(nodes.begin(), nodes.end());
    if (listedNodes_ && nodes != *listedNodes_ && changes_ == changesAtListing_ && !unheardSince_) {
        unheardSince_ = std::chrono::steady_clock::now();
    }
    listedNodes_ = std::move(nodes);
    changesAtListing_ = changes_;
}

Handle HidrawPlatform::SetupDiGetClassDevsA(const ClassGuid& classGuid, std::uint32_t flags) {
    Begin();
    (void)flags;  // every hidraw node listed is present and is an interface
    if (classGuid != HidClass) return FailOpen(ErrorCode::InvalidParameter);
    const Handle handle = NewObjectHandle(SetKind);
    sets_[handle] = DeviceSet{CurrentListing()};
    return handle;
}

const HidrawPlatform::Listed* HidrawPlatform::ListedOf(Handle deviceInfoSet,
                                                       const InterfaceRecord& interfaceData) const {
    const auto it = sets_.find(deviceInfoSet);
    if (it == sets_.end()) return nullptr;
    const auto& listing = *it->second.listing;
    if (interfaceData.Reserved == 0 || interfaceData.Reserved > listing.size()) return nullptr;
    return &listing[interfaceData.Reserved - 1];
}

std::optional<KnownInterface> HidrawPlatform::KnownInterfaceOf(Handle deviceInfoSet,
                                                               const InterfaceRecord& interfaceData) {
    const Listed* entry = ListedOf(deviceInfoSet, interfaceData);
    if (entry == nullptr || !entry->identity) return std::nullopt;
    KnownInterface known;
    known.VendorID = entry->identity->vendor;
    known.ProductID = entry->identity->product;
    if (known.VendorID != BoardVendorId) return known;
    // The model tag is read over usbfs: a device with no USB device of its own has none.
    if (!entry->usb) {
        known.Tagged = false;
        return known;
    }
    const auto learned = tags_.find(DeviceKey{entry->hidDevice->string(), *entry->usb});
    if (learned != tags_.end()) {
        std::array<std::uint8_t, StringBufferSize> buffer{};
        known.Tagged = learned->second && (CopyHidString(*learned->second, buffer.data(), StringQueryLength),
                                           IsModelTag(buffer));
    }
    return known;
}

Result HidrawPlatform::SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, const ClassGuid& classGuid,
                                                   std::uint32_t memberIndex, InterfaceRecord& interfaceData) {
    Begin();
    const auto it = sets_.find(deviceInfoSet);
    if (it == sets_.end()) return Fail(ErrorCode::InvalidHandle);
    if (classGuid != HidClass || interfaceData.cbSize != InterfaceRecordSize()) {
        return Fail(ErrorCode::InvalidParameter);
    }
    if (memberIndex >= it->second.listing->size()) return Fail(ErrorCode::NoMoreItems);
    interfaceData.InterfaceClassGuid = HidClass;
    interfaceData.Flags = SpintActive;
    interfaceData.Reserved = std::uintptr_t{memberIndex} + 1;
    return 1;
}

Result HidrawPlatform::SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const InterfaceRecord& interfaceData,
                                                        std::uint8_t* detail, std::uint32_t detailSize,
                                                        std::uint32_t* requiredSize) {
    Begin();
    const Listed* entry = ListedOf(deviceInfoSet, interfaceData);
    if (entry == nullptr) return Fail(ErrorCode::InvalidHandle);
    const std::string path = (devRoot_ / entry->node).string();
    const auto needed = static_cast<std::uint32_t>(4 + path.size() + 1);
    if (requiredSize != nullptr) *requiredSize = needed;
    if (detail == nullptr || detailSize < 4) return Fail(ErrorCode::InsufficientBuffer);
    std::uint32_t sizeField = 0;
    std::memcpy(&sizeField, detail, 4);
    if (sizeField != DetailRecordSize()) return Fail(ErrorCode::InvalidParameter);
    if (detailSize < needed) return Fail(ErrorCode::InsufficientBuffer);
    std::memcpy(detail + 4, path.c_str(), path.size() + 1);
    return 1;
}

Result HidrawPlatform::SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) {
    Begin();
    return sets_.erase(deviceInfoSet) != 0 ? 1 : Fail(ErrorCode::InvalidHandle);
}

Handle HidrawPlatform::CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                   const SecurityRecord* security, std::uint32_t creationDisposition,
                                   std::uint32_t flags) {
    (void)shareMode;  // hidraw nodes are shared by every opener
    (void)security;   // descriptors are not inherited by anything this program starts
    Begin();
    if (creationDisposition != Disposition::OpenExisting) return FailOpen(ErrorCode::InvalidParameter);
    const bool read = (desiredAccess & Access::GenericRead) != 0;
    const bool write = (desiredAccess & Access::GenericWrite) != 0;
    int mode = O_RDWR;
    if (read && !write) mode = O_RDONLY;
    if (write && !read) mode = O_WRONLY;
    // The overlapped handle is the read channel: its reads must never wait.
    if ((flags & FileFlags::Overlapped) != 0) mode |= O_NONBLOCK;
    const int fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        (void)FailErrno(errno);
        return InvalidHandle;
    }
    ++nodeOpens_;
    OpenFile file;
    file.node = fs::path(path).filename().string();
    file.hidDevice = sysfs_.HidDevice(file.node);
    files_[fd] = std::move(file);
    return static_cast<Handle>(fd);
}

Result HidrawPlatform::CloseHandle(Handle handle) {
    Begin();
    if (handle == InvalidHandle) return Fail(ErrorCode::InvalidHandle);
    if (events_.erase(handle) != 0) return 1;
    if (!IsDescriptorValue(handle)) return Fail(ErrorCode::InvalidHandle);
    const auto it = files_.find(static_cast<int>(handle));
    // A descriptor this backend did not open belongs to someone else: never close it.
    if (it == files_.end()) return Fail(ErrorCode::InvalidHandle);
    files_.erase(it);
    // Linux releases the descriptor even when close reports an error.
    return ::close(static_cast<int>(handle)) == 0 || errno == EINTR ? 1 : FailErrno(errno);
}

Result HidrawPlatform::HidD_GetAttributes(Handle device, HidAttributes& attributes) {
    Begin();
    OpenFile* file = FileOf(device);
    if (file == nullptr) return Fail(ErrorCode::InvalidHandle);
    hidraw_devinfo info{};
    if (::ioctl(static_cast<int>(device), HIDIOCGRAWINFO, &info) >= 0) {
        attributes.VendorID = static_cast<std::uint16_t>(info.vendor);
        attributes.ProductID = static_cast<std::uint16_t>(info.product);
    } else {
        // Not a hidraw node's answer (a laid-out tree): the same numbers from sysfs.
        // Its error is kept only if the call fails: a success leaves none behind.
        const int error = errno;
        const auto identity = file->hidDevice ? HidrawSysfs::Identity(*file->hidDevice) : std::nullopt;
        if (error != ENOTTY || !identity) return FailErrno(error);
        attributes.VendorID = identity->vendor;
        attributes.ProductID = identity->product;
    }
    // A device that shows its version nowhere (no USB parent, no input device) gets 0.
    attributes.VersionNumber = 0;
    if (file->hidDevice) attributes.VersionNumber = sysfs_.VersionNumber(*file->hidDevice).value_or(0);
    return 1;
}

std::optional<fs::path> HidrawPlatform::UsbDeviceOf(Handle handle) {
    OpenFile* file = FileOf(handle);
    if (file == nullptr || !file->hidDevice) return std::nullopt;
    return sysfs_.UsbDevice(*file->hidDevice);
}

Result HidrawPlatform::HidD_GetIndexedString(Handle device, std::uint32_t stringIndex, void* buffer,
                                             std::uint32_t bufferLength) {
    Begin();
    const OpenFile* file = FileOf(device);
    if (file == nullptr) return Fail(ErrorCode::InvalidHandle);
    if (stringIndex == 0 || stringIndex > 0xFF) return Fail(ErrorCode::InvalidParameter);  // 0: the language list
    // Only a USB device has indexed strings to ask.
    const auto usb = UsbDeviceOf(device);
    if (!usb) return Fail(ErrorCode::NotSupported);
    const auto identity = HidrawSysfs::Identity(*file->hidDevice);
    const auto address = sysfs_.Address(*usb);
    if (!identity || !address) return Fail(ErrorCode::NotSupported);
    // The model tag is asked of a device once while it stays: a device that never
    // answers would otherwise hold every scan for the request's timeout.
    const bool tag = stringIndex == ModelTagStringIndex;
    const DeviceKey key{file->hidDevice->string(), *address};
    if (tag) {
        if (const auto learned = tags_.find(key); learned != tags_.end()) {
            return learned->second ? CopyHidString(*learned->second, buffer, bufferLength) : Fail(ErrorCode::NotFound);
        }
    }
    errno = 0;
    const auto reply = ReadUsbString((devRoot_ / UsbfsNodeOf(*address)).string(), identity->vendor, identity->product,
                                     static_cast<std::uint8_t>(stringIndex));
    if (reply.asked) ++usbStringRequests_;
    if (tag && reply.asked) tags_[key] = reply.text;
    if (!reply.text) return reply.asked ? Fail(ErrorCode::NotFound) : FailErrno(errno);
    return CopyHidString(*reply.text, buffer, bufferLength);
}

Result HidrawPlatform::HidD_GetSerialNumberString(Handle device, void* buffer, std::uint32_t bufferLength) {
    Begin();
    OpenFile* file = FileOf(device);
    if (file == nullptr) return Fail(ErrorCode::InvalidHandle);
    // The serial the kernel holds for the open node; the device's own text is never
    // parsed for it. Only a kernel whose hidraw has no such request is read in sysfs.
    std::array<char, 256> uniq{};
    if (::ioctl(static_cast<int>(device), HIDIOCGRAWUNIQ(uniq.size()), uniq.data()) >= 0) {
        uniq.back() = '\0';
        const std::string serial(uniq.data());
        // The kernel's value for a device without a serial.
        if (serial.empty()) return Fail(ErrorCode::NotFound);
        return CopyHidString(Utf8ToUtf16(WholeSerial(*file, serial)), buffer, bufferLength);
    }
    if (errno != ENOTTY && errno != EINVAL) return FailErrno(errno);
    if (!file->hidDevice) return Fail(ErrorCode::NotFound);
    const auto serial = sysfs_.Serial(*file->hidDevice);
    if (!serial) return Fail(ErrorCode::NotFound);
    return CopyHidString(Utf8ToUtf16(WholeSerial(*file, *serial)), buffer, bufferLength);
}

// A uniq that fills the kernel's field may be a longer serial cut short. The USB
// device above the node keeps its strings whole (the kernel caches them with room for
// all 126 code units); its serial is taken only when cutting it the kernel's way
// gives exactly the node's, so it is this board's serial and never another device's.
std::string HidrawPlatform::WholeSerial(const OpenFile& file, const std::string& uniq) const {
    if (uniq.size() + 3 < KernelUniqBytes || !file.hidDevice) return uniq;
    const auto usb = sysfs_.UsbDevice(*file.hidDevice);
    if (!usb) return uniq;
    const auto whole = HidrawSysfs::ReadAttribute(*usb / "serial");
    return whole && KernelUniq(*whole) == uniq ? *whole : uniq;
}

Result HidrawPlatform::UsbAttributeString(Handle handle, const char* attribute, void* buffer,
                                          std::uint32_t bufferLength) {
    Begin();
    if (FileOf(handle) == nullptr) return Fail(ErrorCode::InvalidHandle);
    const auto usb = UsbDeviceOf(handle);
    if (!usb) return Fail(ErrorCode::NotSupported);
    // The kernel makes the attribute only for a string the device has.
    const auto text = HidrawSysfs::ReadAttribute(*usb / attribute);
    if (!text) return Fail(ErrorCode::NotFound);
    return CopyHidString(Utf8ToUtf16(*text), buffer, bufferLength);
}

Result HidrawPlatform::HidD_GetManufacturerString(Handle device, void* buffer, std::uint32_t bufferLength) {
    return UsbAttributeString(device, "manufacturer", buffer, bufferLength);
}

Result HidrawPlatform::HidD_GetProductString(Handle device, void* buffer, std::uint32_t bufferLength) {
    return UsbAttributeString(device, "product", buffer, bufferLength);
}

std::optional<ReportLengths> HidrawPlatform::ReadLengths(int fd) const {
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) return std::nullopt;
    hidraw_report_descriptor descriptor{};
    if (size < 0 || static_cast<std::size_t>(size) > sizeof descriptor.value) return std::nullopt;
    descriptor.size = static_cast<__u32>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) return std::nullopt;
    return ParseReportDescriptor(std::span<const std::uint8_t>(descriptor.value, descriptor.size));
}

Result HidrawPlatform::HidD_GetPreparsedData(Handle device, PreparsedHandle& preparsed) {
    Begin();
    if (FileOf(device) == nullptr) return Fail(ErrorCode::InvalidHandle);
    errno = 0;
    const auto lengths = ReadLengths(static_cast<int>(device));
    if (!lengths) return errno != 0 ? FailErrno(errno) : Fail(ErrorCode::NotSupported);
    const PreparsedHandle handle = NewObjectHandle(PreparsedKind);
    preparsed_[handle] = *lengths;
    preparsed = handle;
    return 1;
}

Result HidrawPlatform::HidP_GetCaps(PreparsedHandle preparsed, HidCaps& caps) {
    Begin();
    const auto it = preparsed_.find(preparsed);
    if (it == preparsed_.end()) return Fail(ErrorCode::InvalidParameter);
    caps.Usage = it->second.usage;
    caps.UsagePage = it->second.usagePage;
    caps.InputReportByteLength = it->second.input;
    caps.OutputReportByteLength = it->second.output;
    caps.FeatureReportByteLength = it->second.feature;
    return 1;
}

Result HidrawPlatform::HidD_FreePreparsedData(PreparsedHandle preparsed) {
    Begin();
    return preparsed_.erase(preparsed) != 0 ? 1 : Fail(ErrorCode::InvalidParameter);
}

Handle HidrawPlatform::CreateEventA(const SecurityRecord* security, bool manualReset, bool initialState,
                                    const char* name) {
    // Nothing ever waits on the read's event; it only has to exist and stay distinct.
    (void)security, (void)manualReset, (void)initialState, (void)name;
    Begin();
    const Handle handle = NewObjectHandle(EventKind);
    events_.insert(handle);
    return handle;
}

Result HidrawPlatform::HidD_SetFeature(Handle device, void* report, std::uint32_t reportLength) {
    Begin();
    if (FileOf(device) == nullptr) return Fail(ErrorCode::InvalidHandle);
    if (report == nullptr || reportLength == 0 || reportLength > MaxIoctlLength) return Fail(ErrorCode::InvalidParameter);
    return ::ioctl(static_cast<int>(device), HIDIOCSFEATURE(reportLength), report) < 0 ? FailErrno(errno) : 1;
}

Result HidrawPlatform::HidD_GetFeature(Handle device, void* report, std::uint32_t reportLength) {
    Begin();
    if (FileOf(device) == nullptr) return Fail(ErrorCode::InvalidHandle);
    if (report == nullptr || reportLength == 0 || reportLength > MaxIoctlLength) return Fail(ErrorCode::InvalidParameter);
    // The report ID to ask for is byte 0 of the buffer, as on Windows; the reply comes
    // back with it in byte 0. hidraw copies only the bytes the board sent and gives
    // their count: the rest of the buffer would keep what an earlier page left there.
    const int received = ::ioctl(static_cast<int>(device), HIDIOCGFEATURE(reportLength), report);
    if (received < 0) return FailErrno(errno);
    auto* bytes = static_cast<std::uint8_t*>(report);
    const auto kept = std::min<std::uint32_t>(static_cast<std::uint32_t>(received), reportLength);
    std::fill(bytes + kept, bytes + reportLength, std::uint8_t{0});
    return 1;
}

Result HidrawPlatform::ReadFile(Handle device, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                                OverlappedRecord* overlapped) {
    Begin();
    OpenFile* file = FileOf(device);
    if (file == nullptr || buffer == nullptr) return Fail(ErrorCode::InvalidHandle);
    if (!file->input) {
        errno = 0;
        const auto lengths = ReadLengths(static_cast<int>(device));
        if (!lengths || lengths->input == 0) {
            const int error = errno;
            if (error == ENODEV || error == EIO) return FailErrno(error);
            lastError_ = ErrorCode::GeneralFailure;
            lastErrno_ = error;
            return 0;
        }
        file->input = InputFormat{lengths->input, lengths->numbered};
    }
    DrainEnd end = DrainEnd::Gone;
    const auto laid = DrainInputReports(
        static_cast<int>(device), std::span<std::uint8_t>(static_cast<std::uint8_t*>(buffer), bytesToRead),
        *file->input, &end);
    if (!laid) return FailErrno(end == DrainEnd::NothingQueued ? EAGAIN : ENODEV);
    if (bytesRead != nullptr) *bytesRead = static_cast<std::uint32_t>(*laid);
    if (overlapped != nullptr) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = *laid;
    }
    return 1;
}

}  // namespace zaprix::device::linux_hid
