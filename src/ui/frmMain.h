#pragma once
// The program's one window: the board's details, its settings, the live button grid.
// It is built with the platform injected, so it runs on the simulated platform and on
// the system's alike.

#include "app/DeviceLink.h"
#include "app/LinkController.h"
#include "app/LinkView.h"
#include "device/HidPlatform.h"
#include "monitor/IndicatorGrid.h"
#include "monitor/InputPoller.h"
#include "monitor/RoundedSquare.h"
#include "ui/Controls.h"
#include "ui/SettingsPanel.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

namespace zaprix::ui {

class frmMain : public QWidget, public app::LinkView {
public:
    // `locks`: the board locks shared with the other programs of ours (the command
    // line, another window); none where the window is alone, as on simulated boards.
    explicit frmMain(device::HidPlatform& platform, device::BoardLocks* locks = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's events.
    void Form_Load();
    void Form_Unload();

    [[nodiscard]] const app::DeviceLink& Link() const { return link_; }
    [[nodiscard]] monitor::IndicatorGrid& Grid() { return *grid_; }
    [[nodiscard]] monitor::InputPoller& Poller() { return *poller_; }
    [[nodiscard]] SettingsPanel& Panel() { return *panel_; }
    [[nodiscard]] QTimer* Timer() const { return Timer_; }
    [[nodiscard]] QTimer* ArrivalCheck() const { return ArrivalCheck_; }
    // The panel's load, as the link controller runs it.
    void LoadDeviceSettings() { controller_.LoadSettings(); }

    // LinkView
    void ShowWindow() override;
    void LayoutIndicatorGrid() override;
    void ResetSettingsPanel() override;
    void ShowSettings(const app::BoardState& state) override;
    void UncheckInvertBoxes() override;
    void ClearSerialList() override;
    void SetSerialListEnabled(bool enabled) override;
    void AddSerial(int position, const std::string& serial) override;
    void SelectSerial(int position) override;
    [[nodiscard]] std::string SelectedSerial() const override;
    void SetTimerEnabled(bool enabled) override;
    void SetTimerInterval(int milliseconds) override;
    void SetArrivalCheckEnabled(bool enabled) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BindHandlers();
    // What the layout does not show: the Tab chain and the names a screen reader says.
    void SetFocusChain();
    void NameControls();
    // What a newcomer sees with no board: invert boxes as grey as the encoder panel,
    // and a serial list that says no board is there.
    void FollowEncoderPanel();
    void ShowSerialHint();
    // The platform's word of arrivals and removals wakes the link; nothing polls for it.
    void ListenForDevices();

    device::HidPlatform& platform_;
    app::DeviceLink link_;
    app::LinkController controller_;
    bool unloaded_ = false;
    bool changePosted_ = false;  // word came and its listing is queued

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* ButtonsFrame = nullptr;
    QLabel* Label3 = nullptr;
    DropDownList* SerNo = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblManuf = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lblProduct = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblVersion = nullptr;
    QTimer* Timer_ = nullptr;
    QTimer* ArrivalCheck_ = nullptr;
    QSocketNotifier* deviceWord_ = nullptr;
    QLabel* Invert = nullptr;
    QLabel* Label23 = nullptr;
    std::array<DropDownList*, 16> Enc{};
    std::array<QLabel*, 17> Label6to22{};
    std::array<CheckBoxControl*, 32> Check1{};
    QFrame* Line1 = nullptr;
    DropDownList* Delay = nullptr;
    QLabel* Label1 = nullptr;
    CheckBoxControl* RotaryPulse = nullptr;
    DropDownList* RotStart = nullptr;
    QLabel* Label22 = nullptr;
    QPushButton* Selftest = nullptr;
    QLabel* TestResult = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    monitor::RoundedSquare* Shape1_0 = nullptr;
    QLabel* BtnLbl_0 = nullptr;

    std::unique_ptr<SettingsPanel> panel_;
    std::unique_ptr<monitor::IndicatorGrid> grid_;
    std::unique_ptr<monitor::InputPoller> poller_;
};

}  // namespace zaprix::ui
