// A life of mixed events in an order nobody scripted: ticks, boards pulled out and
// plugged in, boards of odd lengths, the user's picks and clicks, loads, the
// self-diagnostic and failures of any call, drawn from fixed seeds so that a failing
// run can be replayed. After every event the books hold only the link's handles,
// every setting written is one the event's user action asked for, and no verdict
// follows a failed exchange. At the end, with every board back, the link returns.

#include "Books.h"

#include <QPushButton>

#include <random>
#include <string>

namespace zaprix::test {
namespace {

constexpr int Events = 3000;

// The commands a user action may write; none for the program's own events.
struct Asked {
    std::vector<std::uint8_t> commands;
};

TEST(RandomLife, MixedEventsKeepTheBooksAndWriteOnlyWhatWasAsked) {
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto draw = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

        Rig rig;
        rig.platform.Plug(device::sim::MakeMouse());
        std::vector<DeviceId> boards;
        const std::uint16_t featureLengths[] = {65, 3, 16, 1000};
        const std::uint16_t inputLengths[] = {17, 1, 33, 1000};
        for (int b = 0; b < 4; ++b) {
            auto odd = device::sim::MakeBoard(u"R" + std::u16string(1, static_cast<char16_t>(u'1' + b)));
            odd.featureReportByteLength = featureLengths[b];
            odd.inputReportByteLength = inputLengths[b];
            boards.push_back(rig.AddBoard(odd));
        }
        rig.Start();

        for (int event = 0; event < Events; ++event) {
            rig.platform.ClearCalls();
            Asked asked;
            const int kind = draw(12);
            std::string what;
            switch (kind) {
            case 0:
            case 1:
            case 2:
                what = "tick";
                rig.Tick();
                break;
            case 3: {
                const DeviceId b = boards[static_cast<std::size_t>(draw(4))];
                what = "unplug or replug " + std::to_string(b);
                if (rig.platform.IsPlugged(b)) {
                    rig.platform.Unplug(b);
                } else {
                    rig.platform.Replug(b);
                }
                break;
            }
            case 4: {
                // Any call among the next few fails, whatever it is.
                const auto n = static_cast<std::uint64_t>(1 + draw(40));
                what = "fail call " + std::to_string(n) + " from now";
                rig.platform.FailCallNumber(n);
                break;
            }
            case 5: {
                auto* serNo = rig.List(QStringLiteral("SerNo"));
                what = "pick a serial";
                if (serNo->isEnabled() && serNo->count() > 0) rig.UserPicks(QStringLiteral("SerNo"), draw(serNo->count()));
                break;
            }
            case 6: {
                const int encoder = 1 + draw(16);
                const QString name = QStringLiteral("Enc%1").arg(encoder);
                what = "pick in Enc" + std::to_string(encoder);
                if (rig.List(name)->isEnabled() && rig.List(name)->count() == 4) {
                    asked.commands = {static_cast<std::uint8_t>(0x20 + 2 * (encoder - 1))};
                    rig.UserPicks(name, draw(4));
                }
                break;
            }
            case 7:
                what = "pick a pulse width or a starting position";
                if (draw(2) == 0 && rig.List(QStringLiteral("Delay"))->isEnabled() &&
                    rig.List(QStringLiteral("Delay"))->count() > 0) {
                    asked.commands = {0x40};
                    rig.UserPicks(QStringLiteral("Delay"), draw(rig.List(QStringLiteral("Delay"))->count()));
                } else if (rig.List(QStringLiteral("RotStart"))->isEnabled() &&
                           rig.List(QStringLiteral("RotStart"))->count() > 0) {
                    asked.commands = {0x4E};
                    rig.UserPicks(QStringLiteral("RotStart"), draw(rig.List(QStringLiteral("RotStart"))->count()));
                }
                break;
            case 8:
                what = "click a box";
                if (draw(3) == 0) {
                    asked.commands = {0x4D};
                    rig.UserClicks(QStringLiteral("RotaryPulse"));
                } else {
                    asked.commands = {0x49, 0x4A, 0x4B, 0x4C};
                    rig.UserClicks(QStringLiteral("Check1_%1").arg(draw(32)));
                }
                break;
            case 9:
                what = "load";
                rig.window->LoadDeviceSettings();
                break;
            case 10:
                what = "self-diagnostic";
                rig.platform.Board(boards[static_cast<std::size_t>(draw(4))]).selfTestVerdict =
                    static_cast<std::uint8_t>(draw(3) * 7);
                rig.Find<QPushButton>(QStringLiteral("Selftest"))->click();
                break;
            case 11: {
                const DeviceId b = boards[static_cast<std::size_t>(draw(4))];
                what = "board " + std::to_string(b) + " queues an odd read";
                rig.platform.Board(b).QueueRead(std::vector<std::uint8_t>(static_cast<std::size_t>(draw(1001)), 0x5A));
                break;
            }
            }
            SCOPED_TRACE("event " + std::to_string(event) + ": " + what);
            ExpectOnlyTheLinksHandles(rig);
            ExpectNoVerdictAfterAFailedExchange(rig);
            const auto writes = rig.SettingWrites();
            EXPECT_LE(writes.size(), asked.commands.size()) << "a setting was written that no user action asked for";
            // The writes are the asked commands in their order, some perhaps left out
            // (an invert byte the board never sent is not written).
            std::size_t next = 0;
            for (const auto& frame : writes) {
                while (next < asked.commands.size() && asked.commands[next] != frame[2]) ++next;
                EXPECT_LT(next, asked.commands.size()) << "unasked or out-of-order write of command " << int(frame[2]);
                ++next;
                EXPECT_EQ(frame.size(), rig.window->Link().Capabilities.FeatureReportByteLength);
            }
            if (HasFailure()) return;
        }

        rig.platform.ClearFailures();
        for (const DeviceId b : boards) rig.platform.Replug(b);
        rig.Tick();
        rig.Tick();
        EXPECT_TRUE(rig.window->Link().Connected);
        EXPECT_TRUE(rig.window->Link().SettingsLoaded);
        rig.ExpectCleanBooks();
    }
}

}  // namespace
}  // namespace zaprix::test
