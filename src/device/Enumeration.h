#pragma once
// The walk over the present HID interfaces, the board test applied to each, and the
// completion of a link to the board that matched. The window's listing and opening,
// and the command line's list, doctor and open, all stand on this one walk.

#include "device/HidLink.h"
#include "device/HidPlatform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::device {

// What the walk learnt of one HID interface, as far as it got with it.
struct InterfaceFinding {
    // Empty for an interface the window's pass left unopened (it never asks its path).
    std::string path;
    // The platform knew, without an open, that this interface cannot be a board.
    bool knownSkipped = false;
    bool opened = false;
    std::uint32_t openErrorCode = ErrorCode::None;  // when the open failed
    std::string openError;                          // the system's words for it
    // Identity from the attributes query, or for a skipped interface what the
    // platform knew of it (then attributesRead stays false).
    bool attributesRead = false;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
    // Nothing when the model tag was not asked (another vendor, or not opened);
    // false with tagError when the query failed.
    std::optional<bool> tagged;
    std::string tagError;
    bool board = false;                 // the board test passed
    std::optional<std::string> serial;  // UTF-8, whole; nothing when the query failed
};

// What to do with a board whose serial text was read.
enum class BoardAction { Close, Connect };

// One enumeration pass. onBoard is called for every board whose serial was read, in
// enumeration order; Connect leaves the board's handle open in FeatureHandle, sets
// Connected and ends the pass. Every other handle opened in the pass is closed, and
// the device-information set destroyed.
void EnumerationPass(HidPlatform& platform, HidLink& link,
                     const std::function<BoardAction(const InterfaceFinding& board)>& onBoard);

// Every present HID interface walked once and closed again, with what was found of
// each, including those that did not open or are known not to be boards.
[[nodiscard]] std::vector<InterfaceFinding> SurveyInterfaces(HidPlatform& platform);

// The boards of a survey, in enumeration order (those whose serial was read).
[[nodiscard]] std::vector<const InterfaceFinding*> Boards(const std::vector<InterfaceFinding>& survey);

// The board opened when none is asked for: the last one listed, which is where the
// window's list of serials ends up selected. Nothing when no board was listed.
[[nodiscard]] std::optional<std::size_t> DefaultBoardIndex(std::size_t boardsListed);
[[nodiscard]] const InterfaceFinding* DefaultBoard(const std::vector<InterfaceFinding>& survey);

// Which board to open: the first whose serial text equals `serial` and, when a path
// is given, whose device path is that path (two boards may carry one serial).
struct BoardChoice {
    std::string serial;
    std::optional<std::string> path;
};

// Connects to the chosen board, then completes the link (report lengths, read
// handle, read event). True if a board was opened.
[[nodiscard]] bool ConnectBoard(HidPlatform& platform, HidLink& link, const BoardChoice& choice);
[[nodiscard]] bool ConnectBoard(HidPlatform& platform, HidLink& link, const std::string& serial);

// The device path of link.InterfaceData into DevicePath, from the two detail queries.
void ReadDevicePath(HidPlatform& platform, HidLink& link);

void QueryReportLengths(HidPlatform& platform, HidLink& link);
void OpenReadChannel(HidPlatform& platform, HidLink& link);
void InitReadEvent(HidPlatform& platform, HidLink& link);

}  // namespace zaprix::device
