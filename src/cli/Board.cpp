#include "cli/Board.h"

#include "app/LinkController.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "protocol/DeviceText.h"

#include <array>

namespace zaprix::cli {

namespace {

constexpr std::uint32_t AttributesRecordSize = 12;

}  // namespace

std::vector<InterfaceEntry> SurveyInterfaces(device::HidPlatform& platform) {
    using namespace device;
    std::vector<InterfaceEntry> survey;
    HidLink link;
    link.SecurityAttributes.nLength = platform.SecurityRecordSize();
    link.SecurityAttributes.bInheritHandle = true;
    ClassGuid hidGuid;
    platform.HidD_GetHidGuid(hidGuid);
    link.DeviceInfoSet = platform.SetupDiGetClassDevsA(hidGuid, Digcf::Present | Digcf::DeviceInterface);

    std::array<std::uint8_t, StringBufferSize> buffer{};
    for (std::uint32_t memberIndex = 0;; ++memberIndex) {
        link.InterfaceData = InterfaceRecord{};
        link.InterfaceData.cbSize = platform.InterfaceRecordSize();
        if (platform.SetupDiEnumDeviceInterfaces(link.DeviceInfoSet, hidGuid, memberIndex, link.InterfaceData) == 0) {
            break;
        }
        ReadDevicePath(platform, link);
        InterfaceEntry entry;
        entry.path = link.DevicePath;
        // Another vendor's interface that the platform already knows is left unopened,
        // as the window's scan leaves it.
        if (const auto known = platform.KnownInterfaceOf(link.DeviceInfoSet, link.InterfaceData);
            known && known->VendorID != BoardVendorId) {
            entry.attributesRead = true;
            entry.vendorId = known->VendorID;
            entry.productId = known->ProductID;
            survey.push_back(std::move(entry));
            continue;
        }
        link.FeatureHandle = platform.CreateFileA(link.DevicePath, Access::GenericRead | Access::GenericWrite,
                                                  Share::Read | Share::Write, &link.SecurityAttributes,
                                                  Disposition::OpenExisting, FileFlags::None);
        entry.opened = link.FeatureHandle != InvalidHandle;
        if (!entry.opened) {
            entry.openError = platform.LastErrorText();
            survey.push_back(std::move(entry));
            continue;
        }
        HidAttributes attributes;
        attributes.Size = AttributesRecordSize;
        entry.attributesRead = platform.HidD_GetAttributes(link.FeatureHandle, attributes) != 0;
        if (entry.attributesRead) {
            entry.vendorId = attributes.VendorID;
            entry.productId = attributes.ProductID;
            entry.versionNumber = attributes.VersionNumber;
            if (entry.vendorId == BoardVendorId) {
                buffer.fill(0);
                if (platform.HidD_GetIndexedString(link.FeatureHandle, ModelTagStringIndex, buffer.data(),
                                                   StringQueryLength) != 0) {
                    entry.tagged = IsModelTag(buffer);
                } else {
                    entry.tagError = platform.LastErrorText();
                }
            }
            entry.board = MatchesBoard(entry.vendorId, entry.productId, entry.tagged);
            if (entry.board) {
                buffer.fill(0);
                if (platform.HidD_GetSerialNumberString(link.FeatureHandle, buffer.data(), StringQueryLength) != 0) {
                    entry.serial = protocol::DeviceText(buffer);
                }
            }
        }
        (void)platform.CloseHandle(link.FeatureHandle);
        link.FeatureHandle = InvalidHandle;
        survey.push_back(std::move(entry));
    }
    (void)platform.SetupDiDestroyDeviceInfoList(link.DeviceInfoSet);
    return survey;
}

std::vector<const InterfaceEntry*> Boards(const std::vector<InterfaceEntry>& survey) {
    std::vector<const InterfaceEntry*> boards;
    for (const auto& entry : survey) {
        if (entry.board && entry.serial) boards.push_back(&entry);
    }
    return boards;
}

std::optional<std::string> ChooseSerial(const std::vector<InterfaceEntry>& survey,
                                        const std::optional<std::string>& wanted) {
    const auto boards = Boards(survey);
    if (!wanted) {
        if (boards.empty()) return std::nullopt;
        return *boards.back()->serial;
    }
    for (const auto* board : boards) {
        if (*board->serial == *wanted || Shown(*board->serial) == *wanted) return *board->serial;
    }
    return std::nullopt;
}

std::string Shown(const std::string& codePageText) { return protocol::CodePageToUtf8(codePageText); }

OpenBoard::OpenBoard(device::HidPlatform& platform, const std::string& serial, device::BoardLocks* locks)
    : platform_(platform), serial_(serial), session_(platform, link_, locks) {
    Reopen();
}

OpenBoard::~OpenBoard() {
    Close();
    // The window keeps its read event for the life of the process; a command ends
    // with its board, so the event goes with it.
    if (link_.ReadEvent != device::InvalidHandle) (void)platform_.CloseHandle(link_.ReadEvent);
}

void OpenBoard::Close() {
    if (!link_.Connected) return;
    link_.Connected = false;
    app::CloseBoardHandles(platform_, link_);
}

bool OpenBoard::Reopen() {
    Close();
    return device::ConnectBoard(platform_, link_, serial_);
}

}  // namespace zaprix::cli
