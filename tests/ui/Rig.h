#pragma once
// The whole application on the simulated platform, with real widgets (offscreen).

#include "device/sim/SimulatedBoardLocks.h"
#include "device/sim/SimulatedPlatform.h"
#include "ui/Controls.h"
#include "ui/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zaprix::test {

using device::sim::CallRecord;
using device::sim::DeviceId;
using device::sim::Op;

class Rig {
public:
    device::sim::SimulatedPlatform platform;
    std::unique_ptr<ui::frmMain> window;

    DeviceId AddBoard(const std::u16string& serial) { return platform.Plug(device::sim::MakeBoard(serial)); }
    DeviceId AddBoard(const device::sim::SimInterface& board) { return platform.Plug(board); }

    // The board locks the window shares with another program of ours; none: alone.
    device::sim::SimulatedBoardLocks* locks = nullptr;

    void Create() { window = std::make_unique<ui::frmMain>(platform, locks); }
    void Start() {
        if (!window) Create();
        window->Form_Load();
    }
    void Tick() { window->Poller().PollInputReport(); }

    template <class T>
    T* Find(const QString& name) const {
        T* widget = window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    ui::DropDownList* List(const QString& name) const { return Find<ui::DropDownList>(name); }
    ui::CheckBoxControl* Box(const QString& name) const { return Find<ui::CheckBoxControl>(name); }
    QLabel* Label(const QString& name) const { return Find<QLabel>(name); }

    // A user's pick in a list's popup: the selection moves, then `activated` comes.
    void UserPicks(const QString& list, int position) const {
        ui::DropDownList* combo = List(list);
        ASSERT_TRUE(combo->isEnabled()) << list.toStdString() << " cannot be used";
        combo->setCurrentIndex(position);
        emit combo->activated(position);
    }
    // A user's click on a box; a disabled box ignores it, as on screen.
    void UserClicks(const QString& box) const { Box(box)->click(); }

    [[nodiscard]] std::vector<std::string> SerialEntries() const {
        std::vector<std::string> out;
        const auto* combo = List(QStringLiteral("SerNo"));
        for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
        return out;
    }

    // Feature reports sent, from the wire.
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> SentFeatures() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& call : platform.CallsOf(Op::HidD_SetFeature)) out.push_back(call.data);
        return out;
    }
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> SettingWrites() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& frame : SentFeatures()) {
            if (frame.size() >= 2 && frame[1] == 0xEE) out.push_back(frame);
        }
        return out;
    }

    // The messages the window opened to tell the user of a change the board did not
    // take, oldest first; each is closed once read.
    [[nodiscard]] std::vector<std::string> Told() const {
        std::vector<std::string> texts;
        for (QMessageBox* box : window->findChildren<QMessageBox*>(QStringLiteral("refusedWrite"))) {
            texts.push_back(box->text().toStdString());
            box->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return texts;
    }

    // Nothing open but the connected board's two handles, and no misuse.
    void ExpectCleanBooks() const {
        const auto& link = window->Link();
        EXPECT_EQ(platform.OpenDeviceHandleCount(), link.Connected ? 2u : 0u);
        if (link.Connected) {
            EXPECT_TRUE(platform.IsOpen(link.FeatureHandle));
            EXPECT_TRUE(platform.IsOpen(link.ReadHandle));
        }
        EXPECT_EQ(platform.OpenSetCount(), 0u);
        EXPECT_EQ(platform.LivePreparsedCount(), 0u);
        EXPECT_EQ(platform.DoubleCloses(), 0u);
        EXPECT_EQ(platform.UsesAfterClose(), 0u);
        EXPECT_EQ(platform.UnknownHandleUses(), 0u);
        EXPECT_EQ(platform.PreparsedMisuses(), 0u);
        EXPECT_EQ(platform.RecordSizeErrors(), 0u);
    }
};

}  // namespace zaprix::test
