#include "demo/SimulatorWindow.h"

#include "demo/FirmwareVersion.h"
#include "protocol/Version.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zaprix::demo {

using device::sim::DeviceId;
using device::sim::Op;

bool PatternPressed(int button, int step) {
    const int distance = (button - 1 - step % 128 + 128) % 128;
    return distance < 6 || (button % 8 == 0 && (step / 16) % 2 == 0);
}

QPoint PlaceBeside(const QRect& mainFrame, const QSize& size, const QRect& available) {
    constexpr int Gap = 16;
    int x = mainFrame.right() + 1 + Gap;
    if (x + size.width() > available.right() + 1) {
        const int left = mainFrame.left() - Gap - size.width();
        x = left >= available.left() ? left : available.right() + 1 - size.width();
    }
    int y = mainFrame.top();
    if (y + size.height() > available.bottom() + 1) y = available.bottom() + 1 - size.height();
    // Larger than the area: its top-left corner, where the title bar can be reached.
    return {std::max(x, available.left()), std::max(y, available.top())};
}

SimulatorWindow::SimulatorWindow(device::sim::SimulatedPlatform& platform, std::vector<DeviceId> boards,
                                 QWidget* parent)
    : QWidget(parent), platform_(platform) {
    setObjectName(QStringLiteral("SimulatorWindow"));
    setWindowTitle(QStringLiteral("Simulated boards"));
    // Closing the main window ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    pattern_ = new QCheckBox(QStringLiteral("Moving pattern of pressed buttons"));
    pattern_->setObjectName(QStringLiteral("Pattern"));
    pattern_->setChecked(true);
    layout->addWidget(pattern_);

    auto* tabs = new QTabWidget;
    tabs_ = tabs;
    tabs->setObjectName(QStringLiteral("Boards"));
    for (const DeviceId id : boards) {
        BoardState state;
        state.id = id;
        boards_.push_back(state);
    }
    for (std::size_t i = 0; i < boards_.size(); ++i) {
        const auto serial = platform_.Interface(boards_[i].id).serialNumber.value_or(u"?");
        tabs->addTab(MakeBoardPage(i), QString::fromStdU16String(serial));
    }
    layout->addWidget(tabs);

    connect(pattern_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) patternTimer_.start();
        else patternTimer_.stop();
        for (const auto& board : boards_) PressButtons(board);
    });
    connect(&patternTimer_, &QTimer::timeout, this, [this] { AdvancePattern(); });
    patternTimer_.setInterval(PatternMilliseconds);
    patternTimer_.start();
}

QWidget* SimulatorWindow::MakeBoardPage(std::size_t index) {
    BoardState& board = boards_[index];
    const QString serial = QString::fromStdU16String(platform_.Interface(board.id).serialNumber.value_or(u"?"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Board_") + serial);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    board.plugged = new QCheckBox(QStringLiteral("Plugged in"));
    board.plugged->setObjectName(QStringLiteral("Plugged"));
    board.plugged->setChecked(platform_.IsPlugged(board.id));
    connect(board.plugged, &QCheckBox::toggled, this, [this, index](bool on) { SetPlugged(index, on); });
    form->addRow(board.plugged);

    board.firmware = new QLineEdit(QString::fromStdString(protocol::VersionLabel(platform_.Interface(board.id).versionNumber)));
    board.firmware->setObjectName(QStringLiteral("Firmware"));
    board.firmware->setToolTip(
        QStringLiteral("Major, a dot, minor in hexadecimal, as the window shows it. 1.2 brings the "
                       "starting position, 1.3 the self-diagnostic. A new version restarts the board."));
    connect(board.firmware, &QLineEdit::editingFinished, this, [this, index] { ApplyFirmware(index); });
    connect(board.firmware, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        // A label that is no version shows red until it is one.
        const bool valid = ParseVersionLabel(text.trimmed().toStdString()).has_value();
        boards_[index].firmware->setStyleSheet(valid ? QString() : QStringLiteral("color: red"));
    });
    form->addRow(QStringLiteral("Firmware version"), board.firmware);

    auto* verdict = new QSpinBox;
    verdict->setObjectName(QStringLiteral("Verdict"));
    verdict->setRange(0, 255);
    verdict->setSpecialValueText(QStringLiteral("passed"));
    verdict->setPrefix(QStringLiteral("fails on input "));
    verdict->setValue(platform_.Board(board.id).selfTestVerdict);
    connect(verdict, &QSpinBox::valueChanged, this, [this, index](int value) {
        platform_.Board(boards_[index].id).selfTestVerdict = static_cast<std::uint8_t>(value);
    });
    form->addRow(QStringLiteral("Self-diagnostic"), verdict);

    auto* answers = new QCheckBox(QStringLiteral("Answers requests and settings"));
    answers->setObjectName(QStringLiteral("Answers"));
    answers->setChecked(true);
    connect(answers, &QCheckBox::toggled, this, [this, index](bool on) {
        boards_[index].answers = on;
        ApplyFailureRules();
    });
    form->addRow(answers);

    layout->addWidget(new QLabel(QStringLiteral("Hold a button down with the mouse to press it on the board:")));
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    for (int button = 1; button <= 128; ++button) {
        auto* key = new QToolButton;
        key->setObjectName(QStringLiteral("Button%1").arg(button));
        key->setText(QString::number(button));
        key->setFixedSize(28, 22);
        connect(key, &QToolButton::pressed, this, [this, index, button] {
            boards_[index].held[static_cast<std::size_t>(button - 1)] = true;
            PressButtons(boards_[index]);
        });
        connect(key, &QToolButton::released, this, [this, index, button] {
            boards_[index].held[static_cast<std::size_t>(button - 1)] = false;
            PressButtons(boards_[index]);
        });
        grid->addWidget(key, (button - 1) / 16, (button - 1) % 16);
    }
    layout->addLayout(grid);
    layout->addStretch();

    board.restart = new QTimer(page);
    board.restart->setSingleShot(true);
    board.restart->setInterval(RestartMilliseconds);
    connect(board.restart, &QTimer::timeout, this, [this, index] {
        boards_[index].restarting = false;
        ApplyFailureRules();
    });
    return page;
}

void SimulatorWindow::ApplyFirmware(std::size_t index) {
    BoardState& board = boards_[index];
    auto& desc = platform_.Interface(board.id);
    const auto version = ParseVersionLabel(board.firmware->text().trimmed().toStdString());
    if (!version) {
        // Not a version: the board keeps the one it has, and the field says it again.
        board.firmware->setText(QString::fromStdString(protocol::VersionLabel(desc.versionNumber)));
        board.firmware->setStyleSheet(QString());
        return;
    }
    board.firmware->setStyleSheet(QString());
    if (*version == desc.versionNumber) return;
    desc.versionNumber = *version;
    // The host learns the version when it opens the board, so the board resets as after
    // a firmware update: a host reading it then fails its next read, lists the boards
    // again and reopens one, which finds the new version. The reset is quick enough for
    // the board to be listed again in that same pass. A host not reading this board
    // sees nothing of it; the reset is over when the timer ends.
    if (platform_.IsPlugged(board.id)) {
        board.restarting = true;
        ApplyFailureRules();
        board.restart->start();
    }
}

void SimulatorWindow::SetPlugged(std::size_t index, bool on) {
    const BoardState& board = boards_[index];
    if (on) platform_.Replug(board.id);
    else platform_.Unplug(board.id);
}

void SimulatorWindow::ApplyFailureRules() {
    // A board that does not answer fails every feature transfer: settings, read-back
    // and self-diagnostic alike. Its buttons still report. A board in its reset fails
    // the one read that shows the host it went.
    platform_.ClearFailures();
    for (const auto& board : boards_) {
        if (!board.answers) {
            platform_.FailAlways(Op::HidD_SetFeature, board.id);
            platform_.FailAlways(Op::HidD_GetFeature, board.id);
        }
        if (board.restarting) platform_.FailNext(Op::ReadFile, 1, board.id);
    }
}

void SimulatorWindow::PressButtons(const BoardState& board) {
    auto& sim = platform_.Board(board.id);
    const bool pattern = pattern_->isChecked();
    for (int button = 1; button <= 128; ++button) {
        const bool held = board.held[static_cast<std::size_t>(button - 1)];
        sim.SetPressed(button, held || (pattern && PatternPressed(button, step_)));
    }
}

void SimulatorWindow::ShowBoard(const std::u16string& serial) {
    for (std::size_t i = 0; i < boards_.size(); ++i) {
        if (platform_.Interface(boards_[i].id).serialNumber == serial) tabs_->setCurrentIndex(static_cast<int>(i));
    }
}

void SimulatorWindow::AdvancePattern() {
    ++step_;
    for (const auto& board : boards_) PressButtons(board);
}

}  // namespace zaprix::demo
