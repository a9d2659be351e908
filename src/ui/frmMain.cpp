#include "ui/frmMain.h"

#include "monitor/Twips.h"
#include "ui/Accessible.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <vector>

#include "ui/icons/zaprix16.xpm"
#include "ui/icons/zaprix32.xpm"

namespace zaprix::ui {

namespace {

using monitor::PlaceInTwips;
using monitor::TwipsToPixels;

constexpr double ClientWidth = 9960;
constexpr double ClientHeight = 8610;

// The design's face at a size; where the face is missing, faces of the same narrow
// build keep the captions inside their designed boxes.
QFont DesignFace(double points) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// The font the design names for most controls.
QFont DesignFont() { return DesignFace(9.75); }

// What the design means by the toolkit's default: the form's own default font. It is
// made the toolkit's default, so the tile numbers 100 to 128 fit their tiles wherever
// the platform's own default is wider.
QFont DesignDefaultFont() { return DesignFace(8.25); }

// A parent's font passes to its children: a control sets its own only where the
// design wants another than the one it has from its container (the default font
// inside a frame of the design font, the design font on the window itself). Each
// font set costs a font change through the control, and a list builds its popup for it.
template <class W>
W* Designed(W* widget, const char* name, bool designFont, double left, double top, double width, double height) {
    widget->setObjectName(QString::fromLatin1(name));
    const QFont wanted = designFont ? DesignFont() : QApplication::font();
    if (widget->font() != wanted) widget->setFont(wanted);
    PlaceInTwips(widget, left, top, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, bool designFont, double left, double top,
                  double width, double height) {
    auto* label = Designed(new QLabel(QString::fromLatin1(caption), parent), name, designFont, left, top, width,
                           height);
    // Labels may show the board's strings, which are never to be read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

ValueLabel* MakeValueLabel(QWidget* parent, const char* name, double left, double top, double width, double height) {
    auto* label = Designed(new ValueLabel(parent), name, true, left, top, width, height);
    label->setTextFormat(Qt::PlainText);  // the board's strings
    return label;
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const char* caption, double left, double top, double width,
                     double height) {
    return Designed(new QGroupBox(QString::fromLatin1(caption), parent), name, true, left, top, width, height);
}

DropDownList* MakeList(QWidget* parent, const char* name, double left, double top, double width, double height) {
    return Designed(new DropDownList(parent), name, true, left, top, width, height);
}

QPlainTextEdit* MakeTextBox(QWidget* parent, const char* name, const char* text, double left, double top,
                            double width, double height) {
    return Designed(new QPlainTextEdit(QString::fromLatin1(text), parent), name, true, left, top, width, height);
}

}  // namespace

frmMain::frmMain(device::HidPlatform& platform, device::BoardLocks* locks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      platform_(platform),
      controller_(platform, link_, *this, locks) {
    if (QApplication::font() != DesignDefaultFont()) QApplication::setFont(DesignDefaultFont());
    InstallAccessibleRoles();
    BuildWindow();
    SetFocusChain();
    NameControls();
    FollowEncoderPanel();
    Frame3->installEventFilter(this);
    ShowSerialHint();
    BindHandlers();
    ListenForDevices();
}

frmMain::~frmMain() {
    Form_Unload();
    platform_.SetDeviceChangeHandler({});
}

void frmMain::BuildWindow() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ZAPRIX - Ver 1.10"));
    QIcon icon;
    icon.addPixmap(QPixmap(zaprix32_xpm));
    icon.addPixmap(QPixmap(zaprix16_xpm));
    setWindowIcon(icon);
    setProperty("twips", QRectF(0, 0, ClientWidth, ClientHeight));
    setFixedSize(TwipsToPixels(ClientWidth), TwipsToPixels(ClientHeight));

    // Later siblings are drawn on top, so the controls come in the design's order.
    Frame1 = MakeFrame(this, "Frame1", "Device details ", 120, 0, 5535, 1935);
    Frame1->setEnabled(false);
    Label3 = MakeLabel(Frame1, "Label3", "Serial Number", true, 240, 360, 1815, 285);
    SerNo = MakeList(Frame1, "SerNo", 1680, 300, 1560, 360);
    SerNo->setEnabled(false);
    Label4 = MakeLabel(Frame1, "Label4", "Manufacturer", true, 240, 720, 1215, 285);
    lblManuf = MakeValueLabel(Frame1, "lblManuf", 1680, 720, 3300, 330);
    Label5 = MakeLabel(Frame1, "Label5", "Product", true, 240, 1080, 1215, 285);
    lblProduct = MakeValueLabel(Frame1, "lblProduct", 1680, 1080, 3300, 330);
    Label2 = MakeLabel(Frame1, "Label2", "Version", true, 240, 1440, 1455, 285);
    lblVersion = MakeValueLabel(Frame1, "lblVersion", 1680, 1440, 3300, 330);
    Timer_ = new QTimer(Frame1);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(app::PollInterval);

    Frame3 = MakeFrame(this, "Frame3", "Rotary encoders ", 120, 2040, 5535, 5175);
    Frame3->setEnabled(false);
    Invert = MakeLabel(Frame3, "Invert", "Invert", false, 1800, 360, 975, 255);
    Invert->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label23 = MakeLabel(Frame3, "Label23", "Invert", false, 4440, 360, 975, 255);
    Label23->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (int n = 1; n <= 16; ++n) {
        const double left = n <= 8 ? 240 : 3000;
        const double top = 600 + 480 * ((n - 1) % 8);
        const QByteArray name = "Enc" + QByteArray::number(n);
        auto* list = MakeList(Frame3, name.constData(), left, top, 900, 360);
        list->setEnabled(false);
        Enc[static_cast<std::size_t>(n - 1)] = list;
    }
    struct RowLabel {
        const char* caption;
        double left, top, width, height;
    };
    static constexpr std::array<RowLabel, 16> rows = {{
        {"B1 B2", 1260, 720, 615, 495},      {"B3 B4", 1260, 1140, 1095, 375},
        {"B5 B6", 1260, 1620, 1095, 375},    {"B7 B8", 1260, 2100, 1095, 375},
        {"B9 B10", 1260, 2580, 1095, 375},   {"B11 B12", 1260, 3060, 1095, 375},
        {"B13 B14", 1260, 3540, 1095, 375},  {"B15 B16", 1260, 4020, 1095, 375},
        {"B17 B18", 4020, 660, 1005, 375},   {"B19 B20", 4020, 1140, 1005, 375},
        {"B21 B22", 4020, 1620, 1005, 375},  {"B23 B24", 4020, 2100, 1005, 375},
        {"B25 B26", 4020, 2580, 1005, 375},  {"B27 B28", 4020, 3060, 1005, 375},
        {"B29 B30", 4020, 3540, 1005, 375},  {"B31 B32", 4020, 4020, 1005, 375},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QByteArray name = "Label" + QByteArray::number(static_cast<int>(6 + i));
        const RowLabel& row = rows[i];
        auto* label = MakeLabel(Frame3, name.constData(), row.caption, true, row.left, row.top, row.width, row.height);
        label->setEnabled(false);
        Label6to22[i] = label;
    }
    Check1[0] = Designed(new CheckBoxControl(QStringLiteral("Check1"), Frame3), "Check1_0", false, 2040, 720, 255, 255);
    Line1 = new QFrame(Frame3);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setProperty("twips", QRectF(120, 4440, 4200, 0));
    Line1->setGeometry(TwipsToPixels(120), TwipsToPixels(4440), TwipsToPixels(4320) - TwipsToPixels(120), 1);
    Delay = MakeList(Frame3, "Delay", 240, 4560, 1020, 360);
    Delay->setEnabled(false);
    Label1 = MakeLabel(Frame3, "Label1", "Pulse width", true, 1440, 4620, 1335, 375);
    Label1->setEnabled(false);

    ButtonsFrame = MakeFrame(this, "ButtonsFrame", "Windows buttons", 5760, 120, 4095, 8415);
    Shape1_0 = new monitor::RoundedSquare(ButtonsFrame);
    Shape1_0->setObjectName(QStringLiteral("Shape1_0"));
    PlaceInTwips(Shape1_0, 240, 360, 375, 375);
    Shape1_0->SetBorderColor(monitor::DarkGrey);
    Shape1_0->SetFillColor(palette().color(QPalette::Button));  // the system button-face colour
    BtnLbl_0 = MakeLabel(ButtonsFrame, "BtnLbl_0", "1", false, 240, 840, 375, 360);
    BtnLbl_0->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    BtnLbl_0->setAutoFillBackground(false);
    {
        // Dark grey on the button face as designed; on the dark face of a dark colour
        // scheme, a colour that can be read on it.
        QPalette captionPalette = BtnLbl_0->palette();
        captionPalette.setColor(QPalette::WindowText,
                                monitor::CaptionColourOn(Shape1_0->FillColor(), monitor::DarkGrey,
                                                         captionPalette.color(QPalette::ButtonText)));
        BtnLbl_0->setPalette(captionPalette);
    }
    BtnLbl_0->raise();

    // Invert boxes 1 to 31 lie on the window over Frame3, in front of it, so they stay
    // usable while the frame is disabled.
    for (int e = 1; e < 32; ++e) {
        const int k = e / 2;
        const int s = e % 2;
        const int column = k / 8;
        const int row = k % 8;
        const QByteArray name = "Check1_" + QByteArray::number(e);
        auto* box = Designed(new CheckBoxControl(QStringLiteral("Check1"), this), name.constData(), false,
                             2160 + 240 * s + 2760 * column, 2760 + 480 * row, 255, 255);
        box->raise();
        Check1[static_cast<std::size_t>(e)] = box;
    }

    RotaryPulse = Designed(new CheckBoxControl(QStringLiteral("Rotary switch produces button pulses"), this),
                           "RotaryPulse", true, 360, 7320, 3975, 375);
    RotStart = MakeList(this, "RotStart", 360, 7800, 1020, 360);
    RotStart->setEnabled(false);
    Label22 = MakeLabel(this, "Label22", "Rotary switches starting position", true, 1560, 7845, 3135, 375);
    Label22->setEnabled(false);
    Label6to22[16] = Label22;
    Selftest = Designed(new QPushButton(QStringLiteral("Self Diagnostic"), this), "Selftest", true, 360, 8760, 1575,
                        375);
    Selftest->setEnabled(false);
    TestResult = MakeLabel(this, "TestResult", "", true, 2160, 8760, 2415, 315);
    TestResult->setEnabled(false);
    Text1 = MakeTextBox(this, "Text1", "Text1", 120, 9360, 4575, 2295);
    Text2 = MakeTextBox(this, "Text2", "Text2", 4800, 9480, 3855, 1455);

    PanelControls controls;
    controls.Frame1 = Frame1;
    controls.Frame3 = Frame3;
    controls.lblManuf = lblManuf;
    controls.lblProduct = lblProduct;
    controls.lblVersion = lblVersion;
    controls.Enc = Enc;
    controls.Delay = Delay;
    controls.RotStart = RotStart;
    controls.Label1 = Label1;
    controls.Label6to22 = Label6to22;
    controls.Check1 = Check1;
    controls.RotaryPulse = RotaryPulse;
    controls.Selftest = Selftest;
    controls.TestResult = TestResult;
    controls.Text1 = Text1;
    // A change the board did not take is told in a message box, as utilities of this
    // kind do; it is opened without waiting, so the poll tick goes on meanwhile.
    const auto tell = [this](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("refusedWrite"));
        box->open();
    };
    panel_ = std::make_unique<SettingsPanel>(controller_.Session(), link_, controls, tell);
    grid_ = std::make_unique<monitor::IndicatorGrid>(ButtonsFrame, Shape1_0, BtnLbl_0);
    poller_ = std::make_unique<monitor::InputPoller>(platform_, link_, controller_, *grid_, [this] {
        // Clearing an empty text box still rebuilds its document.
        if (!Text2->document()->isEmpty()) Text2->clear();
    });
}

void frmMain::SetFocusChain() {
    // Selftest, Text1 and Text2 lie below the client area: Tab would carry the focus
    // there, out of sight, and a text box would keep it (Tab types into it).
    for (QWidget* hidden : std::initializer_list<QWidget*>{Selftest, Text1, Text2}) {
        hidden->setFocusPolicy(Qt::NoFocus);
    }
    // Row by row, as the eye reads the panel: an encoder's list, then the invert
    // boxes of its two inputs, so each input is met beside its encoder. The order of
    // creation would give the 16 lists first and the boxes far from them.
    std::vector<QWidget*> chain{SerNo};
    for (std::size_t i = 0; i < Enc.size(); ++i) {
        chain.push_back(Enc[i]);
        chain.push_back(Check1[2 * i]);
        chain.push_back(Check1[2 * i + 1]);
    }
    chain.insert(chain.end(), {Delay, RotaryPulse, RotStart});
    for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void frmMain::FollowEncoderPanel() {
    // Boxes 1 to 31 lie on the window, not in the encoder frame, and so would stay
    // usable with the frame greyed (no board): a box ticked then would show a state
    // that nothing holds. They take the frame's enabled state, as box 0 inside it does.
    for (std::size_t e = 1; e < Check1.size(); ++e) Check1[e]->setEnabled(Frame3->isEnabled());
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Frame3 && event->type() == QEvent::EnabledChange) FollowEncoderPanel();
    return QWidget::eventFilter(watched, event);
}

void frmMain::ShowSerialHint() {
    // With no board the window is grey; the empty list says why, and where to ask.
    const bool empty = SerNo->count() == 0;
    SerNo->setPlaceholderText(empty ? QStringLiteral("no board") : QString());
    SerNo->setToolTip(empty ? QStringLiteral("No board found. Run \"zaprix doctor\" to find out why.") : QString());
}

void frmMain::NameControls() {
    SerNo->setAccessibleName(QStringLiteral("Serial number"));
    Label3->setBuddy(SerNo);
    lblManuf->setAccessibleDescription(QStringLiteral("Manufacturer of the open board"));
    lblProduct->setAccessibleDescription(QStringLiteral("Product name of the open board"));
    lblVersion->setAccessibleDescription(QStringLiteral("Firmware version of the open board"));
    Label4->setBuddy(lblManuf);
    Label5->setBuddy(lblProduct);
    Label2->setBuddy(lblVersion);
    // A list says its value itself; its name says which inputs it sets.
    for (std::size_t i = 0; i < Enc.size(); ++i) {
        const int first = 2 * static_cast<int>(i) + 1;
        Enc[i]->setAccessibleName(QStringLiteral("B%1 B%2 encoder mode").arg(first).arg(first + 1));
        Label6to22[i]->setBuddy(Enc[i]);
    }
    // The 32 boxes all carry the caption "Check1", which lies hidden under the next
    // box; box k inverts input B(k + 1).
    for (std::size_t k = 0; k < Check1.size(); ++k) {
        Check1[k]->setAccessibleName(QStringLiteral("Invert B%1").arg(k + 1));
    }
    Delay->setAccessibleName(QStringLiteral("Pulse width"));
    Label1->setBuddy(Delay);
    RotaryPulse->setAccessibleName(RotaryPulse->text());
    RotStart->setAccessibleName(QStringLiteral("Rotary switches starting position"));
    Label22->setBuddy(RotStart);
    Selftest->setAccessibleName(Selftest->text());
    TestResult->setAccessibleDescription(QStringLiteral("Self-diagnostic result"));
    Text1->setAccessibleName(QStringLiteral("Self-diagnostic reply"));
    Text2->setAccessibleName(QStringLiteral("Input notes"));
}

void frmMain::BindHandlers() {
    connect(SerNo, &DropDownList::Click, this, [this] { controller_.SelectBoard(); });
    for (std::size_t i = 0; i < Enc.size(); ++i) {
        connect(Enc[i], &DropDownList::Click, this, [this, i] { panel_->Enc_Click(static_cast<int>(i) + 1); });
    }
    for (std::size_t i = 0; i < Check1.size(); ++i) {
        connect(Check1[i], &CheckBoxControl::Click, this, [this, i] { panel_->Check1_Click(static_cast<int>(i)); });
    }
    connect(Delay, &DropDownList::Click, this, [this] { panel_->Delay_Click(); });
    connect(RotaryPulse, &CheckBoxControl::Click, this, [this] { panel_->RotaryPulse_Click(); });
    connect(RotStart, &DropDownList::Click, this, [this] { panel_->RotStart_Click(); });
    connect(Selftest, &QPushButton::clicked, this, [this] { panel_->Selftest_Click(); });
    connect(Timer_, &QTimer::timeout, this, [this] { poller_->PollInputReport(); });
}

void frmMain::ListenForDevices() {
    ArrivalCheck_ = new QTimer(this);
    ArrivalCheck_->setObjectName(QStringLiteral("ArrivalCheck"));
    ArrivalCheck_->setInterval(app::ArrivalCheckInterval);
    connect(ArrivalCheck_, &QTimer::timeout, this, [this] { controller_.DevicesChanged(); });
    // A readable socket: the word is read and the boards listed in the same turn.
    if (const int descriptor = platform_.DeviceChangeDescriptor(); descriptor >= 0) {
        deviceWord_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(deviceWord_, &QSocketNotifier::activated, this, [this] { controller_.DevicesChanged(); });
    }
    // A message comes while it is delivered, possibly inside a call of the platform made
    // by the link itself: the listing waits for the loop's next turn, once for a burst.
    platform_.SetDeviceChangeHandler([this] {
        if (changePosted_) return;
        changePosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                changePosted_ = false;
                controller_.DevicesChanged();
            },
            Qt::QueuedConnection);
    });
}

void frmMain::Form_Load() { controller_.Start(); }

void frmMain::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    controller_.Shutdown();
}

void frmMain::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// --- LinkView ---

void frmMain::ShowWindow() {
    // Centred on the screen: the window has no owner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

void frmMain::LayoutIndicatorGrid() {
    grid_->Layout();
    BtnLbl_0 = nullptr;  // the tiles draw the captions now; the grid removed the label
}

void frmMain::ResetSettingsPanel() { panel_->Reset(); }

void frmMain::ShowSettings(const app::BoardState& state) { panel_->Show(state); }

void frmMain::UncheckInvertBoxes() {
    // A box unchecked already raises nothing when set so again: it is left alone.
    for (CheckBoxControl* box : Check1) {
        if (box->Value()) box->SetValue(false);
    }
}

void frmMain::ClearSerialList() {
    SerNo->ClearEntries();
    ShowSerialHint();
}

void frmMain::SetSerialListEnabled(bool enabled) { SerNo->setEnabled(enabled); }

void frmMain::AddSerial(int position, const std::string& serial) {
    SerNo->AddEntry(position, QString::fromStdString(serial), QByteArray::fromStdString(serial));
    if (SerNo->count() == 1) ShowSerialHint();
}

void frmMain::SelectSerial(int position) { SerNo->SetListIndex(position); }

std::string frmMain::SelectedSerial() const {
    if (SerNo->currentIndex() < 0) return {};
    return SerNo->currentData().toByteArray().toStdString();
}

void frmMain::SetTimerEnabled(bool enabled) {
    if (enabled && !Timer_->isActive()) Timer_->start();
    if (!enabled) Timer_->stop();
}

void frmMain::SetArrivalCheckEnabled(bool enabled) {
    if (enabled && !ArrivalCheck_->isActive()) ArrivalCheck_->start();
    if (!enabled) ArrivalCheck_->stop();
}

void frmMain::SetTimerInterval(int milliseconds) {
    // Setting the interval of a running timer restarts its count: only a change does.
    if (Timer_->interval() != milliseconds) Timer_->setInterval(milliseconds);
}

}  // namespace zaprix::ui
