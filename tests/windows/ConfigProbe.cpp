// zaprix-config as it is built (the system's platform and locks, the window and its
// start), which also answers questions left in a folder, for tests that run it as a
// program of its own (under Wine, in the VM, against a board on the real kernel):
//
//   panel            what the window shows (PanelText)
//   pick NAME N      a user's pick of entry N in the list NAME
//   click NAME       a user's click on the box NAME
//
// A question is the file `ask` in the folder; the answer, `answer`, comes whole (it is
// written beside it and renamed): its first line is "connected loaded" as 0 or 1 each,
// then what the window shows after the question.

#include "PanelText.h"
#include "device/BoardLock.h"
#include "device/SystemPlatform.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

using zaprix::ui::frmMain;

std::string Answer(frmMain& window, const QStringList& words) {
    if (words.size() == 3 && words[0] == QLatin1String("pick")) {
        auto* list = window.findChild<zaprix::ui::DropDownList*>(words[1]);
        if (list == nullptr) return "no list " + words[1].toStdString() + "\n";
        const int entry = words[2].toInt();
        list->setCurrentIndex(entry);
        emit list->activated(entry);
    } else if (words.size() == 2 && words[0] == QLatin1String("click")) {
        auto* box = window.findChild<zaprix::ui::CheckBoxControl*>(words[1]);
        if (box == nullptr) return "no box " + words[1].toStdString() + "\n";
        box->click();
    } else if (words != QStringList{QStringLiteral("panel")}) {
        return "not a question: " + words.join(QLatin1Char(' ')).toStdString() + "\n";
    }
    const auto& link = window.Link();
    return std::string(link.Connected ? "1" : "0") + " " + (link.SettingsLoaded ? "1" : "0") + "\n" +
           zaprix::test::PanelText(window);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zaprix_config_probe FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const auto platform = zaprix::device::MakeSystemPlatform();
    const auto locks = zaprix::device::MakeSystemBoardLocks();
    frmMain window(*platform, locks.get());
    window.Form_Load();

    QTimer questions;
    QObject::connect(&questions, &QTimer::timeout, [&] {
        QFile ask(folder.filePath(QStringLiteral("ask")));
        if (!ask.open(QIODevice::ReadOnly)) return;
        const QString question = QString::fromUtf8(ask.readAll()).trimmed();
        ask.close();
        ask.remove();
        const std::string answer = Answer(window, question.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        QFile written(folder.filePath(QStringLiteral("answer.part")));
        if (!written.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        written.write(answer.data(), static_cast<qint64>(answer.size()));
        written.close();
        QFile::remove(folder.filePath(QStringLiteral("answer")));
        written.rename(folder.filePath(QStringLiteral("answer")));
    });
    questions.start(100);
    return QApplication::exec();
}
