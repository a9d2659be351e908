#pragma once
// Checks shared by the reliability suites: what may be open, what may have been
// written, and what the self-diagnostic may show, after anything at all went wrong.

#include "Rig.h"

#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zaprix::test {

// Between two events, nothing is open but what the link holds: its two handles while
// it is up (the read handle may be missing when its open failed; the next read then
// fails and reconnects), nothing at all while it is down, and no set, no preparsed
// data, at most the one read event. Nothing closed twice or used after close.
inline void ExpectOnlyTheLinksHandles(const Rig& rig) {
    const auto& link = rig.window->Link();
    for (const device::Handle handle : rig.platform.OpenDeviceHandles()) {
        EXPECT_TRUE(link.Connected && (handle == link.FeatureHandle || handle == link.ReadHandle))
            << "handle " << handle << " left open";
    }
    if (link.Connected) {
        EXPECT_TRUE(rig.platform.IsOpen(link.FeatureHandle));
    }
    EXPECT_EQ(rig.platform.OpenSetCount(), 0u);
    EXPECT_EQ(rig.platform.LivePreparsedCount(), 0u);
    EXPECT_LE(rig.platform.EventCount(), 1u);
    EXPECT_EQ(rig.platform.DoubleCloses(), 0u);
    EXPECT_EQ(rig.platform.UsesAfterClose(), 0u);
    EXPECT_EQ(rig.platform.UnknownHandleUses(), 0u);
    EXPECT_EQ(rig.platform.PreparsedMisuses(), 0u);
    EXPECT_EQ(rig.platform.RecordSizeErrors(), 0u);
}

// Every setting write on the wire since the calls were last cleared, failed ones
// included, is one of `asked`, and there are no more of them than were asked for.
inline void ExpectOnlyAskedWrites(const Rig& rig, const std::vector<std::vector<std::uint8_t>>& asked) {
    const auto sent = rig.SettingWrites();
    EXPECT_LE(sent.size(), asked.size()) << "a setting was written that no user action asked for";
    for (const auto& frame : sent) {
        EXPECT_NE(std::find(asked.begin(), asked.end(), frame), asked.end())
            << "unasked write of command " << int(frame.size() > 2 ? frame[2] : 0);
    }
}

// A verdict on screen only after an exchange whose request and reply both went
// through: the last diagnostic request since the calls were cleared, and the read
// that followed it.
inline void ExpectNoVerdictAfterAFailedExchange(const Rig& rig) {
    const auto& calls = rig.platform.Calls();
    const auto request = std::find_if(calls.rbegin(), calls.rend(), [](const CallRecord& c) {
        return c.op == Op::HidD_SetFeature && c.data.size() >= 2 && c.data[1] == 0xE1;
    });
    if (request == calls.rend()) return;
    const auto reply = std::find_if(request.base(), calls.end(),
                                    [](const CallRecord& c) { return c.op == Op::HidD_GetFeature; });
    const bool exchanged = request->result != 0 && reply != calls.end() && reply->result != 0;
    if (!exchanged) {
        const QString shown = rig.window->findChild<QLabel*>(QStringLiteral("TestResult"))->text();
        EXPECT_TRUE(shown.isEmpty()) << "after a failed diagnostic exchange: " << shown.toStdString();
    }
}

}  // namespace zaprix::test
