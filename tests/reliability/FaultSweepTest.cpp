// Every platform call of every scenario made to fail, one at a time, with the whole
// application on real widgets. A scenario is run once to count its calls, then once
// per call with that call failing, once per call with every call from that one on
// failing (the system stops answering in the middle of it), and once per kind of call
// it makes with every call of that kind failing (a board that never answers one
// request); after each run the books
// must be clean, nothing written that the user did not ask for, no verdict shown for
// a failed diagnostic, and the next tick must bring the link back while the board is
// there.

#include "Books.h"
#include "Frames.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace zaprix::test {
namespace {

using test::Frame;

Frame Write(std::uint8_t command, std::uint8_t value, std::size_t length = 65) {
    return test::SettingWrite(command, value, length);
}

struct Scenario {
    const char* name;
    int boards;                         // boards plugged after a mouse, serials S1, S2...
    std::function<void(Rig&)> prepare;  // brings the application to where the scenario starts
    std::function<void(Rig&)> act;      // makes the calls that are swept
    std::vector<Frame> asked;           // the setting writes the user's action asks for
    bool endsTheRun = false;            // shutdown: no tick comes after it
    std::function<void(Rig&)> beforeRecovery = [](Rig&) {};  // the board comes back
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

enum class Failing { One, AllFromThere, OneKindAlways };

constexpr DeviceId FirstBoard = 1;  // the mouse is 0

void ClickSelftest(Rig& rig) { rig.Find<QPushButton>(QStringLiteral("Selftest"))->click(); }

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> all = {
        {"StartUpWithOneBoard", 1, [](Rig& r) { r.Create(); }, [](Rig& r) { r.window->Form_Load(); }, {}},
        {"StartUpWithThreeBoards", 3, [](Rig& r) { r.Create(); }, [](Rig& r) { r.window->Form_Load(); }, {}},
        {"DeviceSwitch", 3, [](Rig& r) { r.Start(); }, [](Rig& r) { r.UserPicks(QStringLiteral("SerNo"), 0); }, {}},
        {"PanelLoad", 1, [](Rig& r) { r.Start(); }, [](Rig& r) { r.window->LoadDeviceSettings(); }, {}},
        {"EncoderWrite", 1, [](Rig& r) { r.Start(); }, [](Rig& r) { r.UserPicks(QStringLiteral("Enc5"), 2); },
         {Write(0x28, 0x04)}},
        {"PulseWidthWrite", 1, [](Rig& r) { r.Start(); }, [](Rig& r) { r.UserPicks(QStringLiteral("Delay"), 11); },
         {Write(0x40, 12)}},
        {"InvertWrite", 1, [](Rig& r) { r.Start(); }, [](Rig& r) { r.UserClicks(QStringLiteral("Check1_9")); },
         {Write(0x49, 0x00), Write(0x4A, 0x02), Write(0x4B, 0x00), Write(0x4C, 0x00)}},
        {"RotaryPulseWrite", 1, [](Rig& r) { r.Start(); },
         [](Rig& r) { r.UserClicks(QStringLiteral("RotaryPulse")); }, {Write(0x4D, 1)}},
        {"RotaryStartWrite", 1, [](Rig& r) { r.Start(); },
         [](Rig& r) { r.UserPicks(QStringLiteral("RotStart"), 9); }, {Write(0x4E, 9)}},
        {"PollTick", 1, [](Rig& r) { r.Start(); }, [](Rig& r) { r.Tick(); }, {}},
        // A read that fails with the board still there: closed, listed, reopened and
        // reloaded in the one tick.
        {"LinkLossTick", 1,
         [](Rig& r) {
             r.Start();
             r.platform.FailNext(Op::ReadFile);
         },
         [](Rig& r) { r.Tick(); }, {}},
        {"UnplugTick", 1,
         [](Rig& r) {
             r.Start();
             r.platform.Unplug(FirstBoard);
         },
         [](Rig& r) { r.Tick(); }, {}, false, [](Rig& r) { r.platform.Replug(FirstBoard); }},
        {"Reconnection", 1,
         [](Rig& r) {
             r.Start();
             r.platform.Unplug(FirstBoard);
             r.Tick();
             r.platform.Replug(FirstBoard);
         },
         [](Rig& r) { r.Tick(); }, {}},
        // A failing verdict is on screen before the swept run: it must not stay there
        // after a failed exchange either.
        {"SelfDiagnostic", 1,
         [](Rig& r) {
             r.Start();
             r.platform.Board(FirstBoard).selfTestVerdict = 7;
             ClickSelftest(r);
             r.platform.Board(FirstBoard).selfTestVerdict = 0;
         },
         ClickSelftest, {}},
        {"Shutdown", 1, [](Rig& r) { r.Start(); }, [](Rig& r) { r.window->Form_Unload(); }, {}, true},
    };
    return all;
}

std::string SerialOf(Rig& rig, DeviceId id) {
    std::string text;
    for (const char16_t unit : *rig.platform.Interface(id).serialNumber) text.push_back(static_cast<char>(unit));
    return text;
}

struct Sweep : ::testing::TestWithParam<Scenario> {
    // The scenario with its n-th call failing (0: none), or with every call of the n-th
    // kind failing: how many calls it made, and whether a failure was delivered.
    // Counts the ticks on a link that came back without its report lengths.
    void Run(std::uint64_t failing, Failing how, std::size_t& callCount, bool& delivered) {
        const Scenario& s = GetParam();
        Rig rig;
        rig.platform.Plug(device::sim::MakeMouse());
        for (int i = 1; i <= s.boards; ++i) rig.AddBoard(u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        s.prepare(rig);
        rig.platform.ClearCalls();
        if (how == Failing::OneKindAlways) {
            rig.platform.FailAlways(static_cast<Op>(failing));
        } else if (failing != 0) {
            rig.platform.FailCallNumber(failing);
        }
        // A failed run can make more calls than the good one (a load, a rescan): far
        // more are failed than any run makes.
        for (std::uint64_t n = failing + 1; how == Failing::AllFromThere && n < failing + 2000; ++n) {
            rig.platform.FailCallNumber(n);
        }
        s.act(rig);

        callCount = rig.platform.Calls().size();
        const auto& calls = rig.platform.Calls();
        delivered = how == Failing::OneKindAlways
                        ? std::any_of(calls.begin(), calls.end(),
                                      [failing](const CallRecord& c) {
                                          return c.injected && c.op == static_cast<Op>(failing);
                                      })
                        : failing != 0 && failing <= callCount && calls[failing - 1].injected;
        if (failing == 0 && how == Failing::One) {
            EXPECT_EQ(rig.SettingWrites(), s.asked) << "the scenario does not do what it says";
        }
        ExpectOnlyTheLinksHandles(rig);
        ExpectOnlyAskedWrites(rig, s.asked);
        ExpectNoVerdictAfterAFailedExchange(rig);
        if (s.endsTheRun) {
            EXPECT_EQ(rig.platform.OpenDeviceHandleCount(), 0u);
            return;
        }
        // The link comes back only through the timer's ticks, or where the platform
        // tells of arrivals and none was listed, its slow arrival check: one must run.
        EXPECT_TRUE(rig.window->Timer()->isActive() || rig.window->ArrivalCheck()->isActive());

        rig.platform.ClearFailures();
        rig.platform.ClearCalls();
        s.beforeRecovery(rig);
        for (int tick = 1; tick <= 2; ++tick) {
            SCOPED_TRACE("tick " + std::to_string(tick) + " after the run");
            rig.Tick();
            const auto& link = rig.window->Link();
            ASSERT_TRUE(link.Connected);
            EXPECT_TRUE(link.SettingsLoaded);
            EXPECT_FALSE(link.SwitchPending);
            EXPECT_EQ(SerialOf(rig, rig.platform.DeviceOf(link.FeatureHandle)),
                      rig.List(QStringLiteral("SerNo"))->currentText().toStdString());
            rig.ExpectCleanBooks();
            if (link.Capabilities.FeatureReportByteLength != 65 || link.Capabilities.InputReportByteLength != 17) {
                ++withoutLengths_;
            }
        }
        EXPECT_TRUE(rig.SettingWrites().empty()) << "a tick wrote a setting";
    }

    int withoutLengths_ = 0;
};

TEST_P(Sweep, EveryCallFailingInTurn) {
    std::size_t calls = 0;
    bool delivered = false;
    {
        SCOPED_TRACE("no failure");
        Run(0, Failing::One, calls, delivered);
    }
    ASSERT_GT(calls, 0u);
    std::size_t failures[2] = {0, 0};
    for (const Failing how : {Failing::One, Failing::AllFromThere}) {
        for (std::uint64_t n = 1; n <= calls; ++n) {
            SCOPED_TRACE((how == Failing::One ? "call " : "every call from ") + std::to_string(n) + " of " +
                         std::to_string(calls) + " failing");
            std::size_t ignored = 0;
            Run(n, how, ignored, delivered);
            if (delivered) ++failures[how == Failing::One ? 0 : 1];
            if (HasFailure()) return;  // the first failing point is the one to read
        }
    }
    std::size_t kinds = 0;
    for (int op = 0; op <= static_cast<int>(Op::ReadFile); ++op) {
        SCOPED_TRACE(std::string("every ") + device::sim::OpName(static_cast<Op>(op)) + " failing");
        std::size_t ignored = 0;
        Run(static_cast<std::uint64_t>(op), Failing::OneKindAlways, ignored, delivered);
        if (delivered) ++kinds;
        if (HasFailure()) return;
    }
    // Some calls cannot fail (the class GUID query) or fail before the failure is due
    // (a call on a handle whose open failed): only delivered failures are counted.
    std::printf("[ sweep    ] %-24s %4zu calls: %4zu single failures delivered, %4zu from-there-on, %2zu kinds "
                "always; %d runs whose link came back without report lengths\n",
                GetParam().name, calls, failures[0], failures[1], kinds, withoutLengths_ / 2);
    RecordProperty("calls", static_cast<int>(calls));
    RecordProperty("single_failures_delivered", static_cast<int>(failures[0]));
    RecordProperty("from_there_on_failures_delivered", static_cast<int>(failures[1]));
    RecordProperty("kinds_always_failing_delivered", static_cast<int>(kinds));
    EXPECT_GT(failures[0], 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Sweep, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zaprix::test
