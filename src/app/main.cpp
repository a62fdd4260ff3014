// main.cpp: drawmill, the desktop program. One main window; a second start
// brings the running window to the front and ends.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <clocale>
#include <string>
#include <vector>

#include "common/files.h"
#include "platform/platform.h"
#include "platform/qt/desktop.h"
#include "shell/navigation.h"
#include "shell/shell.h"

#ifndef DRAWMILL_VERSION
#define DRAWMILL_VERSION "0.1"
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Files are written in the C locale whatever the desktop's locale is.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Drawmill");
  // Files named on the command line (a file manager's "Open With") open
  // after start-up, as if dropped on the window; a running window is
  // handed them instead.
  std::vector<std::string> files;
  for (const QString& a : QApplication::arguments().mid(1))
    if (!a.startsWith('-')) files.push_back(QFileInfo(a).absoluteFilePath().toStdString());
  if (platform::qt::BringRunningInstanceToFront(files)) return 0;
  platform::qt::ListenForLaterStarts();
  const std::string data = common::DataFolderBesideProgram();
  platform::qt::CreateMainWindow(data + "/help");
  platform::SetWindowEvents(shell::MakeWindowEvents());
  platform::qt::ShowMainWindowMaximized();
  // Start-up runs once the window shows, so that its messages stand over it.
  QTimer::singleShot(0, [&data, files] {
    shell::StartUp(data, DRAWMILL_VERSION);
    for (const auto& f : files) (void)shell::OpenDroppedFile(f);
  });
  return QApplication::exec();
}
