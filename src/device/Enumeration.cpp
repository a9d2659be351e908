#include "device/Enumeration.h"

#include "device/BoardMatch.h"
#include "protocol/DeviceText.h"

#include <algorithm>
#include <array>

namespace zaprix::device {

namespace {

// A device path on Windows is at most 32767 characters; a longer required length can
// only come from a broken platform and is not worth allocating.
constexpr std::int32_t MaxDetailLength = 65536;
constexpr std::uint32_t AttributesRecordSize = 12;

void PassSetup(HidPlatform& platform, HidLink& link, ClassGuid& hidGuid) {
    link.SecurityAttributes.nLength = platform.SecurityRecordSize();
    link.SecurityAttributes.lpSecurityDescriptor = nullptr;
    // The program starts no child, and none should ever get the board's handles.
    link.SecurityAttributes.bInheritHandle = false;
    link.EnumerationEnded = false;
    platform.HidD_GetHidGuid(hidGuid);
    link.DeviceInfoSet = platform.SetupDiGetClassDevsA(hidGuid, Digcf::Present | Digcf::DeviceInterface);
}

// An interface the platform already knows cannot pass the board test is left unopened:
// opening it would cost its driver's open and could only end in a skip.
bool MayBeBoard(const KnownInterface& known) {
    if (known.VendorID != BoardVendorId) return false;
    return known.Tagged.value_or(true) || InProductRanges(known.ProductID);
}

// A close that fails leaves nothing to do: the handle is forgotten either way.
void CloseFeatureHandle(HidPlatform& platform, HidLink& link) {
    (void)platform.CloseHandle(link.FeatureHandle);
    link.FeatureHandle = InvalidHandle;
}

}  // namespace

// Neither detail result is tested: a path that could not be read makes the open fail.
void ReadDevicePath(HidPlatform& platform, HidLink& link) {
    std::uint32_t required = 0;
    (void)platform.SetupDiGetDeviceInterfaceDetailA(link.DeviceInfoSet, link.InterfaceData, nullptr, 0, &required);
    link.DetailLength = static_cast<std::int32_t>(std::min<std::uint32_t>(required, MaxDetailLength));

    // The buffer holds at least the record the size field announces, whatever the
    // first query said, and the platform is told its true length (less the spare
    // zero byte that ends the path), so it never writes past it.
    const std::uint32_t sizeField = platform.DetailRecordSize();
    const std::size_t bufferLength =
        std::max<std::size_t>({static_cast<std::size_t>(link.DetailLength), sizeField, 4}) + 1;
    link.DetailBuffer.assign(bufferLength, 0);
    HidPlatform::RtlMoveMemory(link.DetailBuffer.data(), &sizeField, 4);

    (void)platform.SetupDiGetDeviceInterfaceDetailA(link.DeviceInfoSet, link.InterfaceData, link.DetailBuffer.data(),
                                                    static_cast<std::uint32_t>(bufferLength - 1), &required);

    link.DevicePath.clear();
    for (std::size_t i = 4; i < link.DetailBuffer.size() && link.DetailBuffer[i] != 0; ++i) {
        link.DevicePath.push_back(static_cast<char>(link.DetailBuffer[i]));
    }
}

namespace {

// Whether the survey reads the path of an interface the platform lets go unopened:
// the command line shows it, the window's pass never asks for it.
enum class SkippedPaths { Unread, Read };

// The walk both the window and the command line stand on. onFinding is told of every
// interface examined; its Connect is taken only for a board whose serial was read.
void Walk(HidPlatform& platform, HidLink& link, SkippedPaths skippedPaths,
          const std::function<BoardAction(const InterfaceFinding&)>& onFinding) {
    ClassGuid hidGuid;
    PassSetup(platform, link, hidGuid);

    // Both buffers are cleared before each query, so a query that fails or writes a
    // shorter string never leaves an earlier interface's bytes to be compared.
    std::array<std::uint8_t, StringBufferSize> tagBuffer{};
    std::array<std::uint8_t, StringBufferSize> serialBuffer{};

    for (std::uint32_t memberIndex = 0; !link.EnumerationEnded && !link.Connected; ++memberIndex) {
        link.InterfaceData = InterfaceRecord{};
        link.InterfaceData.cbSize = platform.InterfaceRecordSize();
        if (platform.SetupDiEnumDeviceInterfaces(link.DeviceInfoSet, hidGuid, memberIndex, link.InterfaceData) == 0) {
            link.EnumerationEnded = true;
            break;
        }
        InterfaceFinding finding;
        if (const auto known = platform.KnownInterfaceOf(link.DeviceInfoSet, link.InterfaceData);
            known && !MayBeBoard(*known)) {
            finding.knownSkipped = true;
            finding.vendorId = known->VendorID;
            finding.productId = known->ProductID;
            finding.tagged = known->Tagged;
            if (skippedPaths == SkippedPaths::Read) {
                ReadDevicePath(platform, link);
                finding.path = link.DevicePath;
            }
            (void)onFinding(finding);
            continue;
        }

        ReadDevicePath(platform, link);
        finding.path = link.DevicePath;
        link.FeatureHandle =
            platform.CreateFileA(link.DevicePath, Access::GenericRead | Access::GenericWrite,
                                 Share::Read | Share::Write, &link.SecurityAttributes, Disposition::OpenExisting,
                                 FileFlags::None);
        finding.opened = link.FeatureHandle != InvalidHandle;
        if (!finding.opened) {
            finding.openErrorCode = platform.GetLastError();
            finding.openError = platform.LastErrorText();
        }

        // A handle that did not open is still asked, and fails: the window's pass has
        // always gone this way, and its order of calls is kept.
        link.Attributes = HidAttributes{};
        link.Attributes.Size = AttributesRecordSize;
        if (platform.HidD_GetAttributes(link.FeatureHandle, link.Attributes) == 0) {
            CloseFeatureHandle(platform, link);
            (void)onFinding(finding);
            continue;
        }
        finding.attributesRead = true;
        finding.vendorId = link.Attributes.VendorID;
        finding.productId = link.Attributes.ProductID;
        finding.versionNumber = link.Attributes.VersionNumber;

        if (link.Attributes.VendorID == BoardVendorId) {
            tagBuffer.fill(0);
            const bool answered = platform.HidD_GetIndexedString(link.FeatureHandle, ModelTagStringIndex,
                                                                 tagBuffer.data(), StringQueryLength) != 0;
            finding.tagged = answered && IsModelTag(tagBuffer);
            if (!answered) finding.tagError = platform.LastErrorText();
        }
        finding.board = MatchesBoard(finding.vendorId, finding.productId, finding.tagged.value_or(false));
        if (!finding.board) {
            CloseFeatureHandle(platform, link);
            (void)onFinding(finding);
            continue;
        }

        serialBuffer.fill(0);
        if (platform.HidD_GetSerialNumberString(link.FeatureHandle, serialBuffer.data(), StringQueryLength) == 0) {
            CloseFeatureHandle(platform, link);
            (void)onFinding(finding);
            continue;
        }
        finding.serial = protocol::DeviceText(serialBuffer);

        if (onFinding(finding) == BoardAction::Connect) {
            link.Connected = true;
        } else {
            CloseFeatureHandle(platform, link);
        }
    }

    (void)platform.SetupDiDestroyDeviceInfoList(link.DeviceInfoSet);
    link.DeviceInfoSet = InvalidHandle;
}

}  // namespace

void EnumerationPass(HidPlatform& platform, HidLink& link,
                     const std::function<BoardAction(const InterfaceFinding& board)>& onBoard) {
    Walk(platform, link, SkippedPaths::Unread, [&onBoard](const InterfaceFinding& finding) {
        return finding.board && finding.serial ? onBoard(finding) : BoardAction::Close;
    });
}

std::vector<InterfaceFinding> SurveyInterfaces(HidPlatform& platform) {
    std::vector<InterfaceFinding> survey;
    HidLink pass;
    Walk(platform, pass, SkippedPaths::Read, [&survey](const InterfaceFinding& finding) {
        survey.push_back(finding);
        return BoardAction::Close;
    });
    return survey;
}

std::vector<const InterfaceFinding*> Boards(const std::vector<InterfaceFinding>& survey) {
    std::vector<const InterfaceFinding*> boards;
    for (const auto& finding : survey) {
        if (finding.board && finding.serial) boards.push_back(&finding);
    }
    return boards;
}

std::optional<std::size_t> DefaultBoardIndex(std::size_t boardsListed) {
    if (boardsListed == 0) return std::nullopt;
    return boardsListed - 1;
}

const InterfaceFinding* DefaultBoard(const std::vector<InterfaceFinding>& survey) {
    const auto boards = Boards(survey);
    const auto index = DefaultBoardIndex(boards.size());
    return index ? boards[*index] : nullptr;
}

bool ConnectBoard(HidPlatform& platform, HidLink& link, const BoardChoice& choice) {
    link.Connected = false;
    EnumerationPass(platform, link, [&choice](const InterfaceFinding& board) {
        const bool chosen = *board.serial == choice.serial && (!choice.path || board.path == *choice.path);
        return chosen ? BoardAction::Connect : BoardAction::Close;
    });
    if (!link.Connected) return false;
    QueryReportLengths(platform, link);
    OpenReadChannel(platform, link);
    InitReadEvent(platform, link);
    return true;
}

bool ConnectBoard(HidPlatform& platform, HidLink& link, const std::string& serial) {
    return ConnectBoard(platform, link, BoardChoice{serial, std::nullopt});
}

void QueryReportLengths(HidPlatform& platform, HidLink& link) {
    // Without preparsed data there is nothing to ask the capabilities of: the lengths
    // become 0 rather than stay those of the board connected before.
    link.Capabilities = HidCaps{};
    if (platform.HidD_GetPreparsedData(link.FeatureHandle, link.PreparsedData) == 0) {
        link.PreparsedData = NoPreparsedData;
        return;
    }
    HidCaps caps;
    if (platform.HidP_GetCaps(link.PreparsedData, caps) != 0) link.Capabilities = caps;
    // Freed whatever the capabilities gave; a failed free leaves nothing to retry.
    (void)platform.HidD_FreePreparsedData(link.PreparsedData);
    link.PreparsedData = NoPreparsedData;
}

void OpenReadChannel(HidPlatform& platform, HidLink& link) {
    link.ReadHandle = platform.CreateFileA(link.DevicePath, Access::GenericRead | Access::GenericWrite,
                                           Share::Read | Share::Write, &link.SecurityAttributes,
                                           Disposition::OpenExisting, FileFlags::Overlapped);
}

void InitReadEvent(HidPlatform& platform, HidLink& link) {
    if (link.ReadEvent == InvalidHandle) {
        link.ReadEvent = platform.CreateEventA(&link.SecurityAttributes, true, true, "");
    }
    link.ReadOverlapped.Offset = 0;
    link.ReadOverlapped.OffsetHigh = 0;
    link.ReadOverlapped.hEvent = link.ReadEvent;
}

}  // namespace zaprix::device
